// The store side of Add Memo.
#include "VersionMemo.h"

#include "RecordRefresh.h"
#include "VersionChangeMessage.h"

std::string VersionMemo::memoOf(const OpenRepository& repo, int32_t id)
{
    return repo.memo(id);
}

VersionMemo::Result VersionMemo::change(OpenRepository& repo, int32_t id, const std::string& memo)
{
    Result result;
    // Any status other than Ok, including NoVersion, returns here before the store is touched;
    // Locked is the status this command uses for a locked baseline.
    result.status = version_change_check(repo, id, Status::Locked);
    if (result.status != Status::Ok)
        return result;
    // If the store refuses the memo, nothing is changed and `error` carries the store's code.
    if (int rc = repo.store->modifymemo(id, memo.c_str()); rc != DBM_OK) {
        result.status = Status::ChangeFailed;
        result.error = rc;
        return result;
    }
    // The input is copied into a memo-sized buffer with dbm_copy_text. This copy becomes
    // result.memo only when the read-back below cannot run.
    char stored[DBM_MEMO_SIZE];
    dbm_copy_text(stored, sizeof stored, memo.c_str());
    // Listed again whole: another writer may have added or deleted versions meanwhile.
    result.listing.rc = refetch_records(repo);
    result.listing.replaced = result.listing.ok();
    std::string read;
    // readmemo runs only after a successful refetch. Otherwise the refetch's code becomes the
    // error.
    const int rc = result.listing.ok() ? repo.store->readmemo(id, read) : result.listing.rc;
    if (rc != DBM_OK) {
        result.status = Status::RefetchFailed;
        result.error = rc;
        result.memo = stored;
        return result;
    }
    result.status = Status::Ok;
    // The memo is the text the store reads back, so it can differ from the `memo` argument.
    result.memo = read;
    return result;
}

std::string VersionMemo::message(Status status, const std::string& repository)
{
    switch (status) {
    case Status::Ok:
    case Status::NoVersion:
    case Status::NotOpen:
    case Status::Locked:
    case Status::StoreDamaged:
    case Status::StoreReadOnly:
        // These statuses share their wording with Move through version_change_message, which gives
        // empty text for Ok and NoVersion.
        return version_change_message(status, Status::Locked, repository);
    case Status::ChangeFailed:
        return "The memo cannot be changed!";
    case Status::RefetchFailed:
        return "The memo was changed, but the versions of the repository cannot be read again!";
    }
    // This line is reached only for a value that none of the cases name.
    return "The memo cannot be changed!";
}
