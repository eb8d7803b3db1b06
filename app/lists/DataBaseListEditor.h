// Adding databases to database.list and removing them, with the pages and current database that follow.
#pragma once
#include "DataBaseList.h"
#include "DataBasePages.h"

#include <string>
#include <vector>

enum class DataBaseListResult {
    Ok,
    NameEmpty,            // nothing but blanks was typed
    NameIsDefault,        // "Default" or "Default DataBase" in any case
    NameBadCharacter,     // '|', a line end or another control character
    LocationEmpty,
    LocationBadCharacter,
    LocationTooLong,      // more than kMaxPathLength characters
    LocationNotFolder,
    NameExists,           // the name is in database.list already (exact comparison)
    ListUnavailable,      // database.list could not be opened or written
    RemoveFailed,         // database.list could not be rewritten: nothing was removed
};

// The text of the "ERROR!" box for a result; empty when nothing is shown.
std::string database_list_message(DataBaseListResult result);

// The name without its trailing blanks.
std::string trim_database_name(const std::string& name);
// The checks of the Add DataBase dialog, on the name as typed and the chosen location.
DataBaseListResult check_new_database(const std::string& name, const std::string& location);

// One database's group as the removal sees it.
struct DataBaseGroup {
    std::string name;
    bool shown = false;
};

struct DataBaseRemovalPlan {
    std::vector<int> hide;          // the groups to hide
    bool clearRepository = false;   // the open repository goes with its database
    bool changeCurrent = false;
    int newCurrent = -1;            // when changeCurrent: the first group still shown, or -1
};

// Which groups a removal of `name` hides and what becomes current. Every shown group of that
// name except the default database's (index 0, which is not in database.list) is hidden.
// When the current database is hidden, the first group still shown becomes current, or none.
// `openRepositoryDb` is the database of the open repository (-1 none).
DataBaseRemovalPlan plan_database_removal(const std::vector<DataBaseGroup>& groups, int current,
                                          int openRepositoryDb, const std::string& name);

class DataBaseListEditor {
public:
    DataBaseListEditor(std::string listPath, DataBasePages& pages);

    const std::string& listPath() const { return m_listPath; }
    // Every line of database.list, also those whose folder is gone.
    std::vector<DataBaseEntry> rows() const;

    struct AddResult {
        DataBaseListResult status = DataBaseListResult::Ok;
        DataBaseEntry entry;             // as listed: the trimmed name, the location without a trailing '/'
        int index = -1;                  // the new page; -1 when it could not be made
        bool becameCurrent = false;      // no database was current, so this one is now
        int baselineFolderError = 0;     // errno value when <location>/baseline could not be made
    };
    // Lists the database, makes its baseline folder and its page, and makes it current when no
    // database is.
    AddResult add(const std::string& name, const std::string& location);

    struct RemoveResult {
        DataBaseListResult status = DataBaseListResult::Ok;
        DataBaseRemovalPlan plan;        // what was done to the pages
    };
    // Drops the name's line from database.list, then hides its page. Its folder and files stay.
    RemoveResult remove(const std::string& name);

private:
    std::string m_listPath;
    DataBasePages& m_pages;
};
