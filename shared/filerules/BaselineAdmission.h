// Whether a file may go into a baseline repository, asked the same way by the check-in program,
// Add File and Move, and the texts they show when it may not.
#pragma once
#include "mylib_dbm.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The answer, in the order the questions are asked: is the baseline locked, is the file on its
// pre-defined list, is a version of that file name stored already?
enum class BaselineAdmission {
    Admitted,
    Locked,              // the baseline's lock marker exists
    NotListed,           // the file's stem is not on the pre-defined list
    ListUnreadable,      // the pre-defined list cannot be opened
    VersionsUnreadable,  // the stored versions could not be read; the caller knows why
    AlreadyStored,       // a version of that file name is stored already
};

// Whether the baseline holds a version stored under the file's name; nullopt when its versions
// cannot be read. Asked only once the lock and the list let the file pass, so a caller opens the
// store no earlier than the rule needs it.
using StoredVersionQuery = std::function<std::optional<bool>()>;

// The rule for the file named fileName (without folder) and the baseline `repository` of the
// database folder dbFolder. A missing list is created empty, and admits nothing.
BaselineAdmission admit_to_baseline(const std::string& dbFolder, const std::string& repository,
                                    const std::string& fileName, const StoredVersionQuery& stored);

// True when one of `records` is stored under fileName, letter case included.
bool holds_version_named(const std::vector<dbm_record>& records, const std::string& fileName);
// The same for the entries of a listing.
bool holds_listed_version_named(const std::vector<dbm_entry>& entries, const std::string& fileName);

// The refusal of anything that would change a locked baseline.
std::string baseline_locked_message(const std::string& repository);

// The text shown for a refusal; empty for Admitted and VersionsUnreadable, whose reason is the
// caller's. With `path` the text names the file, as it does when several files are added at once.
std::string baseline_admission_message(BaselineAdmission admission, const std::string& repository,
                                       const std::optional<std::string>& path = std::nullopt);

// A command's own status for each answer, so that its result keeps one type of its own.
template <class Status>
struct BaselineRefusals {
    Status admitted;
    Status locked;
    Status notListed;
    Status listUnreadable;
    Status alreadyStored;

    // The command's status for an answer; `unreadable` stands for VersionsUnreadable.
    Status statusOf(BaselineAdmission admission, Status unreadable) const
    {
        switch (admission) {
        case BaselineAdmission::Admitted: return admitted;
        case BaselineAdmission::Locked: return locked;
        case BaselineAdmission::NotListed: return notListed;
        case BaselineAdmission::ListUnreadable: return listUnreadable;
        case BaselineAdmission::VersionsUnreadable: return unreadable;
        case BaselineAdmission::AlreadyStored: return alreadyStored;
        }
        return unreadable;
    }

    // The refusal a status of the command stands for; nullopt for any other status.
    std::optional<BaselineAdmission> refusalOf(Status status) const
    {
        if (status == locked)
            return BaselineAdmission::Locked;
        if (status == notListed)
            return BaselineAdmission::NotListed;
        if (status == listUnreadable)
            return BaselineAdmission::ListUnreadable;
        if (status == alreadyStored)
            return BaselineAdmission::AlreadyStored;
        return std::nullopt;
    }
};
