// What a command that changes one version asks of the open repository first, and listing its
// versions again after the change.
#pragma once
#include "OpenRepository.h"

#include <cstdint>

// True when `repo` is a baseline that is locked: its versions stay as they are.
bool is_locked_baseline(const OpenRepository& repo);

// Why version `id` of `repo` cannot be changed, in the command's own `Status` (which has Ok,
// NotOpen, NoVersion, StoreDamaged and StoreReadOnly): no store is open, no record has that id,
// the store opened for reading only, or `locked` for a locked baseline. Ok when the change may
// go ahead.
template <class Status>
Status version_change_check(const OpenRepository& repo, int32_t id, Status locked)
{
    if (!repo.isOpen())
        return Status::NotOpen;
    if (!repo.find(id))
        return Status::NoVersion;
    if (const int refused = repo.store->write_status(); refused != DBM_OK)
        return refused == DBM_ERR_READ_ONLY ? Status::StoreReadOnly : Status::StoreDamaged;
    if (is_locked_baseline(repo))
        return locked;
    return Status::Ok;
}

// Replaces `repo.records` with the store's listing. On failure the records stay as they were
// and the store's code is returned; DBM_OK otherwise.
int refetch_records(OpenRepository& repo);

// What a refresh did to `repo.records`: added the entries from `firstNew` on, or, when
// `replaced`, listed them all afresh.
struct RecordsChange {
    int rc = DBM_OK;       // the store's code; on failure the records stay as they were
    bool replaced = false;
    size_t firstNew = 0;

    bool ok() const { return rc == DBM_OK; }
};

// After versions were appended: adds to `repo.records` only the live versions past the last
// one it holds, which is all an append can have changed; lists them all again when the store
// cannot tell.
RecordsChange refetch_appended_records(OpenRepository& repo);
