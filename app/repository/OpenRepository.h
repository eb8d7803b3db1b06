// The repository the frame has open: which one it is, its store and the records last fetched.
#pragma once
#include "Repositories.h"
#include "mylib_dbm.h"

#include <string>
#include <vector>

// Every version command works on this identity, never on whatever a tree shows at the moment.
struct OpenRepository {
    int dbIndex = -1;                 // index in the frame's database list; -1 none
    std::string dbName;
    std::string dbFolder;             // the database folder, without a trailing '/'
    RepositoryKind kind = RepositoryKind::Version;
    std::string name;                 // repository name
    mylib_dbm* store = nullptr;       // owned by the frame; null when nothing is open
    std::vector<dbm_record> records;  // live records as last fetched

    bool isOpen() const { return store != nullptr && store->is_open(); }
    bool isBaseline() const { return kind == RepositoryKind::Baseline; }
    std::string basePath() const { return repository_base_path(dbFolder, kind, name); }
    // The first record with this id, or null.
    const dbm_record* find(int32_t id) const
    {
        for (const dbm_record& r : records)
            if (r.id == id)
                return &r;
        return nullptr;
    }
};
