// The one way the version commands bring the frame's records back in step with the store.
#include "RecordRefresh.h"

#include "BaselineFiles.h"

bool is_locked_baseline(const OpenRepository& repo)
{
    return repo.isBaseline() && IsBaselineLocked(repo.dbFolder, repo.name) == 1;
}

RecordsChange refetch_appended_records(OpenRepository& repo)
{
    RecordsChange change;
    change.firstNew = repo.records.size();
    if (!repo.isOpen()) {
        change.rc = DBM_ERR_NOT_OPEN;
        return change;
    }
    // Records are held in file order, where ids rise by one: the last one held is the highest.
    const int32_t last = repo.records.empty() ? 0 : repo.records.back().id;
    if (repo.store->fetchlistafter(last, repo.records) == DBM_OK)
        return change;
    change.rc = refetch_records(repo);
    change.replaced = change.ok();
    return change;
}

int refetch_records(OpenRepository& repo)
{
    if (!repo.isOpen())
        return DBM_ERR_NOT_OPEN;
    // fetchlist empties its vector when it fails, so it fills a fresh one.
    std::vector<dbm_entry> fresh;
    const int rc = repo.store->fetchlist(fresh);
    if (rc != DBM_OK)
        return rc;
    repo.records.swap(fresh);
    return DBM_OK;
}
