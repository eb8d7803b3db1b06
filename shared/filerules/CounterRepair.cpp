// Repairing a damaged revision counter from the revision numbers the home's stores hold.
#include "CounterRepair.h"

#include "BaselineFiles.h"
#include "DataBaseList.h"
#include "FileCheckIn.h"
#include "Repositories.h"
#include "TextFile.h"
#include "debug_print.h"
#include "durable_file.h"
#include "mylib_dbm.h"

#include <algorithm>
#include <cerrno>
#include <vector>
#include <sys/stat.h>

namespace {

// A database whose stores the repair reads.
struct RepairedDataBase {
    std::string name;
    std::string folder;
    bool listed = false;   // on database.list, so the user can take it off the list
};

// What the user is told of a part of the home that could not be read, and what to do about it.
std::string cannot_read(const std::string& what, int error, const std::string& remedy)
{
    return what + " cannot be read: " + replacement_error_text(error) + ". " + remedy + ", then start again.";
}

std::string remedy_for(const RepairedDataBase& db, const char* subject)
{
    return db.listed ? std::string("Make it readable, or remove ") + subject + " from the database list"
                     : std::string("Make it readable");
}

std::string database_named(const RepairedDataBase& db)
{
    return db.listed ? "the database " + db.name : std::string("the default database");
}

// 0 when the entries of `folder` can be looked at: a folder that can be listed but not searched
// would show its stores' names while hiding that they are stores.
int folder_searchable(const std::string& folder)
{
    struct stat st;
    return ::stat(filerules::join_path(folder, ".").c_str(), &st) == 0 ? 0 : errno;
}

// 0 when the index file of the store at `base` can be looked at or is gone (a store removed
// meanwhile holds nothing), else the errno value.
int store_index_reachable(const std::string& base)
{
    const std::string index = base + ".cir";
    struct stat st;
    if (::stat(index.c_str(), &st) == 0)
        return 0;
    const int error = errno;
    return ::lstat(index.c_str(), &st) != 0 && errno == ENOENT ? 0 : error;
}

// The highest revision of the stores in one folder of a database. 0, or the errno value of the
// folder or a store that could not be read, with `unreadable` telling the user which.
int highest_in_folder(const RepairedDataBase& db, const std::string& folder, int32_t& highest,
                      std::string& unreadable)
{
    std::vector<std::string> names;
    int rc = list_store_indexes(folder, names);
    if (rc == 0)
        rc = folder_searchable(folder);
    if (rc != 0) {
        debug_print("cannot read the stores of %s, errno is %d\n", folder.c_str(), rc);
        if (folder == db.folder) {
            const std::string what = db.listed ? "The database " + db.name + " in " + folder
                                               : "The default database in " + folder;
            unreadable = cannot_read(what, rc, remedy_for(db, "it"));
        } else {
            unreadable = cannot_read("The folder " + folder + " of " + database_named(db), rc,
                                     remedy_for(db, "the database"));
        }
        return rc;
    }
    for (const std::string& name : names) {
        int32_t inStore = 0;
        const std::string base = filerules::join_path(folder, name);
        // An index that cannot be looked at (a link to a disk not mounted) is a store that cannot
        // be read, not one that holds nothing.
        if (rc = store_index_reachable(base); rc == 0)
            rc = dbm_highest_revision(base.c_str(), inStore);
        if (rc != 0) {
            debug_print("cannot read the revisions of %s, errno is %d\n", base.c_str(), rc);
            unreadable = cannot_read("The store " + base + " of " + database_named(db), rc,
                                     remedy_for(db, "the database"));
            return rc;
        }
        highest = std::max(highest, inStore);
    }
    return 0;
}

// A database without a baseline folder holds no baselines; anything else named so (a dangling
// link, a file) might stand for baselines that cannot be reached.
bool holds_no_baselines(const std::string& folder)
{
    struct stat st;
    return ::lstat(folder.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

int highest_stored_revision(const Home& home, int32_t& highest, std::string& unreadable)
{
    highest = 0;
    unreadable.clear();
    const std::string listPath = home.confFile("database.list");
    std::vector<DataBaseEntry> rows;
    if (const int rc = read_database_list_rows(listPath, rows); rc != 0 && rc != ENOENT) {
        unreadable = cannot_read("The database list " + listPath, rc, "Make it readable");
        return rc;
    }
    // Every listed database is read, whether its folder is there or not: one on a disk that is
    // not mounted holds revisions that must not be handed out again when the disk comes back. A
    // mount point left empty cannot be told from an empty database, and is read as one.
    std::vector<RepairedDataBase> dataBases{{DEFAULT_DATABASE_NAME, home.data(), false}};
    for (const DataBaseEntry& row : rows) {
        if (!row.location.empty())
            dataBases.push_back({row.name, row.location, true});
    }
    for (const RepairedDataBase& db : dataBases) {
        if (const int rc = highest_in_folder(db, db.folder, highest, unreadable); rc != 0)
            return rc;
        const std::string baselines = baseline_folder(db.folder);
        if (holds_no_baselines(baselines))
            continue;
        if (const int rc = highest_in_folder(db, baselines, highest, unreadable); rc != 0)
            return rc;
    }
    return 0;
}

CounterStart start_revision_counter(const Home& home)
{
    std::string unreadable;
    CounterStart start = create_global_id(home.confFile("globalid"), [&](int32_t& highest) {
        return highest_stored_revision(home, highest, unreadable);
    });
    if (start.error != 0)
        start.unreadable = unreadable;
    return start;
}

CounterNotice counter_start_notice(const CounterStart& start)
{
    CounterNotice notice;
    if (!start.damaged)
        return notice;
    if (start.error != 0) {
        notice.error = true;
        const std::string text = "The revision counter is damaged and cannot be repaired!";
        notice.text = start.unreadable.empty() ? with_system_reason(text, start.error) : text + " " + start.unreadable;
        return notice;
    }
    // A counter that goes on at 1 found no stored version to go on after.
    notice.text = "The revision counter was damaged: it now goes on at " + std::to_string(start.counter) +
                  (start.counter > 1 ? ", after the highest revision number stored." : ", as no version is stored.");
    return notice;
}
