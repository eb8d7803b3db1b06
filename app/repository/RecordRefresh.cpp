// The one way the version commands bring the frame's records back in step with the store.
#include "RecordRefresh.h"

#include "BaselineFiles.h"

bool is_locked_baseline(const OpenRepository& repo)
{
    return repo.isBaseline() && IsBaselineLocked(repo.dbFolder, repo.name) == 1;
}

int refetch_appended_records(OpenRepository& repo)
{
    if (!repo.isOpen())
        return DBM_ERR_NOT_OPEN;
    // Records are held in file order, where ids rise by one: the last one held is the highest.
    const int32_t last = repo.records.empty() ? 0 : repo.records.back().id;
    if (repo.store->fetchrecordsafter(last, repo.records) == DBM_OK)
        return DBM_OK;
    return refetch_records(repo);
}

int refetch_records(OpenRepository& repo)
{
    if (!repo.isOpen())
        return DBM_ERR_NOT_OPEN;
    // fetchrecord empties its vector when it fails, so it fills a fresh one.
    std::vector<dbm_record> fresh;
    const int rc = repo.store->fetchrecord(fresh);
    if (rc != DBM_OK)
        return rc;
    repo.records.swap(fresh);
    return DBM_OK;
}
