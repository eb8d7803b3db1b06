// Add Memo: replacing the memo of one stored version.
#pragma once
#include "OpenRepository.h"
#include "RecordRefresh.h"

#include <cstdint>
#include <string>

class VersionMemo {
public:
    enum class Status {
        Ok,
        NotOpen,        // no store is open
        NoVersion,      // no record with that id: the command does nothing
        Locked,         // the repository is a locked baseline
        StoreDamaged,   // the store opened for reading only: nothing may change
        StoreReadOnly,  // the store's files cannot be written: nothing may change
        ChangeFailed,   // the store refused the new memo (`error`); nothing changed
        RefetchFailed,  // the memo was stored, but the records could not be read again (`error`)
    };

    struct Result {
        Status status = Status::NotOpen;
        int error = 0;
        std::string memo;         // the memo as the store holds it now (Ok, RefetchFailed)
        RecordsChange listing;    // what the new listing did to the records
    };

    // The memo of version `id`, or empty when there is none.
    static std::string memoOf(const OpenRepository& repo, int32_t id);

    // Stores `memo` (cut to the memo field at a character boundary) as the memo of version
    // `id`, then lists the versions again, so they show any version another writer added or
    // deleted meanwhile.
    static Result change(OpenRepository& repo, int32_t id, const std::string& memo);

    // The "ERROR!" text for a result; empty for Ok and NoVersion.
    static std::string message(Status status, const std::string& repository);
};
