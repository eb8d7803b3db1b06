// The store side of Delete, Check Out, Get Latest Version and View Change Log on the open repository.
#pragma once
#include "OpenRepository.h"

#include <cstdint>
#include <string>
#include <vector>

enum class VersionStatus {
    Ok,
    NoRepository,        // no repository is open: the command does nothing
    StoreNotOpen,
    NoVersion,           // the id is not among the records: the row is ignored
    BaselineLocked,
    StoreDamaged,        // the store opened for reading only: nothing may change
    StoreReadOnly,       // the store's files cannot be written: nothing may change
    TargetIsStoreFile,   // the chosen file is a file of the open store
    WriteFailed,         // the version could not be written; an existing target is untouched
    DeleteFailed,        // the store kept the version
    RecordsUnreadable,   // the version was deleted, but the records could not be fetched again
};

class VersionActions {
public:
    // StoreDamaged or StoreReadOnly when the open store may not be changed, else Ok.
    static VersionStatus checkWritable(const OpenRepository& repository);
    // NoRepository, StoreNotOpen or Ok.
    static VersionStatus checkOpen(const OpenRepository& repository);

    // The file Check Out and Get Latest Version write: the chosen path, with the stored name's
    // extension (its text from the last '.') appended when the path holds no '.' at all.
    static std::string checkoutPath(const std::string& chosen, const std::string& storedName);

    // Writes one version to `target` through a temporary file beside it, so an existing target
    // is replaced only by the whole version. A file of the open store is never the target.
    static VersionStatus writeVersion(const OpenRepository& repository, const dbm_entry& record,
                                      const std::string& target);

    // Marks the version deleted, re-checking a baseline's lock first, then fetches the records
    // again. On a failure the records are left as they were.
    static VersionStatus deleteVersion(OpenRepository& repository, int32_t id);

    // The versions whose file name equals `fileName` exactly, newest (last stored) first.
    static std::vector<dbm_entry> versionsNewestFirst(const std::vector<dbm_entry>& records,
                                                      const std::string& fileName);

    // The history of one file name among the repository's records, every line ending in CR LF:
    // the name, a rule, one block per version in store order, the rule again. The memos are
    // read from the store in one pass; a memo that cannot be read shows empty.
    static std::string changeLogText(const OpenRepository& repository, const std::string& fileName);

    // The OK/Cancel question of Delete (caption "WARNING!").
    static std::string deleteQuestion(const std::string& fileName, const std::string& repository);
    // The "ERROR!" text of a failure; empty for statuses that show nothing.
    static std::string message(VersionStatus status, const std::string& target, const std::string& repository);
};
