// The file side of a baseline's list of file names and of its lock: reading, adding, removing.
#pragma once
#include "mylib_dbm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class BaselineListResult {
    Ok,
    NameEmpty,        // nothing was typed: nothing happens, nothing is shown
    NameTooLong,      // more than kMaxPathLength characters
    NameInvalid,      // no stem (".doc") or a line end in it
    AlreadyListed,    // the stem is in the list already
    ListUnavailable,  // the list could not be read or written
    StoreFailed,      // the name left the list, but its version could not be deleted
};

// The text of the "ERROR!" box for a result; empty when nothing is shown.
std::string baseline_list_message(BaselineListResult result);

// The first record whose file name has exactly this stem, or -1.
int find_baseline_version(const std::vector<dbm_record>& records, const std::string& stem);

class BaselineListEditor {
public:
    // `dbFolder` is the database folder (without a trailing '/'), `baseline` the repository name.
    BaselineListEditor(std::string dbFolder, std::string baseline);

    const std::string& dbFolder() const { return m_folder; }
    const std::string& baseline() const { return m_baseline; }
    const std::string& listPath() const { return m_listPath; }

    // The listed stems in order, without line ends. A missing list is left behind empty where
    // the folder allows it; a list that cannot be read gives none, and `error` its errno value.
    std::vector<std::string> load(int* error = nullptr) const;

    struct AddResult {
        BaselineListResult status = BaselineListResult::Ok;
        std::string stem;   // what was listed: the typed name up to its last dot
    };
    AddResult add(const std::string& typedName) const;

    struct RemoveResult {
        BaselineListResult status = BaselineListResult::Ok;
        std::optional<int32_t> deletedId;   // the version deleted from the baseline's own store
        int storeError = 0;                  // the record store's code when StoreFailed
    };
    // Drops the line that is exactly `stem`, then deletes the first version of the baseline's
    // own store whose file name has that stem. A store that does not exist is not created.
    // When the list cannot be rewritten nothing is deleted.
    RemoveResult remove(const std::string& stem) const;

private:
    std::string m_folder;
    std::string m_baseline;
    std::string m_listPath;
};

// Lock (true) or UnLock (false) of a baseline; `locked` is the lock file's state afterwards,
// whatever the operation's outcome.
struct BaselineLockResult {
    int error = 0;   // 0, or an errno value of the lock-file operation
    bool locked = false;
};
BaselineLockResult set_baseline_lock(const std::string& dbFolder, const std::string& baseline, bool lock);
// The text of the "ERROR!" box for a failed Lock or UnLock.
std::string baseline_lock_message(const std::string& baseline, bool lock);
