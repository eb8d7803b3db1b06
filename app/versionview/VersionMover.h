// Move: one version taken out of the open repository and stored as a new version of another one.
#pragma once
#include "OpenRepository.h"
#include "Repositories.h"

#include <cstdint>
#include <string>

// The repository a version goes to.
struct MoveTarget {
    RepositoryKind kind = RepositoryKind::Version;
    std::string dataBase;     // the target database's name
    std::string folder;       // its folder, without a trailing '/'
    std::string repository;   // the target repository's name

    std::string basePath() const { return repository_base_path(folder, kind, repository); }
};

class VersionMover {
public:
    enum class Status {
        Ok,
        NotOpen,             // no store is open
        NoVersion,           // no record with that id: the command does nothing
        SourceLocked,        // the version's own baseline is locked
        StoreDamaged,        // the version's store opened for reading only: nothing may change
        StoreReadOnly,       // the version's store cannot be written: nothing may change
        NoTarget,            // no target repository was chosen
        SameRepository,      // the target is the source store itself (same real path)
        PathTooLong,         // the target's store path does not fit the store
        TargetLocked,        // the target baseline is locked
        NotInList,           // the file is not in the target baseline's pre-defined list
        ListUnreadable,      // that list cannot be read
        AlreadyInBaseline,   // the target baseline holds a version of that file name
        TargetUnreadable,    // the target baseline's versions cannot be read
        CounterUnreadable,   // the revision counter could not be used (`error`); nothing was moved
        MoveFailed,          // the store could not move the version (`error`); it stays live
        CounterNotWritten,   // moved, but the advanced counter could not be written
        RefetchFailed,       // moved, but the source's records could not be read again
    };

    struct Result {
        Status status = Status::NotOpen;
        int error = 0;
        bool moved = false;     // the version now lives in the target
        int32_t revision = 0;   // its new revision number when moved
    };

    // True when both base paths name the same store: their index files resolve to one path.
    static bool sameStore(const std::string& baseA, const std::string& baseB);

    // The checks of a target made when the user confirms it and again before the move:
    // a store path that fits, not the source store, and for a baseline an unlocked one whose
    // pre-defined list holds the file and which has no version of that file name yet.
    // The target store is only read, never created.
    static Status checkTarget(const MoveTarget& target, const std::string& fileName,
                              const std::string& sourceBase);

    // Moves version `id` of `source` into `target` with the next revision number of the
    // counter at `globalIdPath`. The store appends to the target first and marks the source
    // record deleted only then, so any failure leaves the version live where it was. After a
    // move the source's records are fetched again.
    static Result move(OpenRepository& source, int32_t id, const MoveTarget& target,
                       const std::string& globalIdPath);

    // The "ERROR!" text for a status; empty for Ok and NoVersion.
    static std::string message(Status status, const std::string& repository);
    // The same for a move's result: a used-up or damaged counter is named as such.
    static std::string message(const Result& result, const std::string& repository);
};
