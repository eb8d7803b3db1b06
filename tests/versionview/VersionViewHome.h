// A test home with conf/globalid and databases, stores filled with versions, and an open repository.
#pragma once
#include "Home.h"
#include "OpenRepository.h"
#include "TempDir.h"

#include <memory>
#include <string>
#include <vector>

class VersionViewHome {
public:
    VersionViewHome();

    const Home& home() const { return m_home; }
    std::string globalId() const { return m_home.confFile("globalid"); }
    std::string defaultDb() const { return m_home.data(); }
    // A second database folder (with its baseline folder) outside the home.
    std::string makeDatabase(const std::string& name);

    // Creates the store if needed and appends one version; returns its id.
    int32_t addVersion(const std::string& dbFolder, RepositoryKind kind, const std::string& repo,
                       const std::string& fname, const std::string& bytes, const std::string& memo);
    // Live records of a store read through a store of its own.
    static std::vector<dbm_record> records(const std::string& dbFolder, RepositoryKind kind, const std::string& repo);
    int32_t counter() const;

    // Opens the repository as the frame keeps it; the store lives as long as this object.
    OpenRepository& open(const std::string& dbName, const std::string& dbFolder, RepositoryKind kind,
                         const std::string& repo);
    OpenRepository& repository() { return m_repo; }

private:
    TempDir m_dir;
    Home m_home;
    std::unique_ptr<mylib_dbm> m_store;
    OpenRepository m_repo;
};
