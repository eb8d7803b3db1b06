// The repository the frame has open: which one it is, the store it owns and its listing.
#pragma once
#include "Repositories.h"
#include "mylib_dbm.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Every version command works on this identity, never on whatever a tree shows at the moment.
// The listing holds what the report shows of each version; a memo is read from the store when
// it is wanted, so a repository of many versions stays small in memory.
struct OpenRepository {
    int dbIndex = -1;                   // index in the frame's database list; -1 none
    std::string dbName;
    std::string dbFolder;               // the database folder, without a trailing '/'
    RepositoryKind kind = RepositoryKind::Version;
    std::string name;                   // repository name
    std::unique_ptr<mylib_dbm> store;   // closed with this object; null when nothing is open
    std::vector<dbm_entry> records;     // the live versions as last listed, in file order

    OpenRepository() = default;
    OpenRepository(OpenRepository&&) = default;
    OpenRepository& operator=(OpenRepository&&) = default;
    ~OpenRepository() { close(); }

    bool isOpen() const { return store != nullptr && store->is_open(); }
    bool isBaseline() const { return kind == RepositoryKind::Baseline; }
    std::string basePath() const { return repository_base_path(dbFolder, kind, name); }
    // The first listed version with this id, or null.
    const dbm_entry* find(int32_t id) const
    {
        for (const dbm_entry& r : records)
            if (r.id == id)
                return &r;
        return nullptr;
    }
    // The memo of the listed version with this id, read from the store; empty when there is
    // none or it cannot be read.
    std::string memo(int32_t id) const
    {
        std::string text;
        if (!isOpen() || !find(id) || store->readmemo(id, text) != DBM_OK)
            text.clear();
        return text;
    }
    // The memos of the listed versions from index `first` on, in one pass over the store:
    // visit(index into `records`, memo) until it returns false. DBM_OK or the store's code.
    int eachMemo(size_t first, const std::function<bool(size_t index, std::string_view memo)>& visit) const
    {
        if (!isOpen())
            return DBM_ERR_NOT_OPEN;
        return store->eachmemo(first, [&](size_t index, int32_t id, std::string_view memo) {
            // Versions appended after the listing are not among the records.
            if (index >= records.size() || records[index].id != id)
                return false;
            return visit(index, memo);
        });
    }
    // Closes the store and forgets the listing; the identity stays.
    void close()
    {
        if (store)
            store->close();
        store.reset();
        records.clear();
        records.shrink_to_fit();
    }
};
