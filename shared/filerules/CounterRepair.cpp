// Repairing a damaged revision counter from the revision numbers the home's stores hold.
#include "CounterRepair.h"

#include "BaselineFiles.h"
#include "DataBaseList.h"
#include "FileCheckIn.h"
#include "Repositories.h"
#include "TextFile.h"
#include "debug_print.h"
#include "mylib_dbm.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// The highest revision of the stores in one folder; a missing folder holds none.
int highest_in_folder(const std::string& folder, int32_t& highest)
{
    std::vector<std::string> names;
    if (const int rc = list_store_indexes(folder, names); rc != 0)
        return rc == ENOENT ? 0 : rc;
    for (const std::string& name : names) {
        int32_t inStore = 0;
        const std::string base = filerules::join_path(folder, name);
        if (const int rc = dbm_highest_revision(base.c_str(), inStore); rc != 0) {
            debug_print("cannot read the revisions of %s, errno is %d\n", base.c_str(), rc);
            return rc;
        }
        highest = std::max(highest, inStore);
    }
    return 0;
}

}  // namespace

int highest_stored_revision(const Home& home, int32_t& highest)
{
    highest = 0;
    std::vector<std::string> folders{home.data()};
    std::vector<DataBaseEntry> rows;
    if (const int rc = read_database_list_rows(home.confFile("database.list"), rows); rc != 0 && rc != ENOENT)
        return rc;
    for (const DataBaseEntry& row : rows) {
        if (!row.location.empty() && filerules::is_folder(row.location))
            folders.push_back(row.location);
    }
    for (const std::string& folder : folders) {
        for (const std::string& stores : {folder, baseline_folder(folder)}) {
            if (const int rc = highest_in_folder(stores, highest); rc != 0)
                return rc;
        }
    }
    return 0;
}

CounterStart start_revision_counter(const Home& home)
{
    return create_global_id(home.confFile("globalid"),
                            [&home](int32_t& highest) { return highest_stored_revision(home, highest); });
}

CounterNotice counter_start_notice(const CounterStart& start)
{
    CounterNotice notice;
    if (!start.damaged)
        return notice;
    if (start.error != 0) {
        notice.error = true;
        notice.text = with_system_reason("The revision counter is damaged and cannot be repaired!", start.error);
        return notice;
    }
    // A counter that goes on at 1 found no stored version to go on after.
    notice.text = "The revision counter was damaged: it now goes on at " + std::to_string(start.counter) +
                  (start.counter > 1 ? ", after the highest revision number stored." : ", as no version is stored.");
    return notice;
}
