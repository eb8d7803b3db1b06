// A temporary home with conf/globalid and one open repository, as the frame would hold it.
#pragma once
#include "Home.h"
#include "OpenRepository.h"
#include "TempDir.h"

#include <memory>
#include <string>
#include <vector>

class VersionHome {
public:
    VersionHome();

    const Home& home() const { return m_home; }
    std::string root() const { return m_dir.path(); }
    std::string db() const { return m_home.data(); }
    std::string globalId() const { return m_home.confFile("globalid"); }
    std::string watchList() const { return m_home.confFile("watch.list"); }
    // A folder for the files the tests check in and out.
    std::string work(const std::string& name) const { return m_dir.path() + "/work/" + name; }

    // Opens (creating) a repository of the default database and makes it the open one.
    OpenRepository& open(const std::string& name, RepositoryKind kind = RepositoryKind::Version);
    OpenRepository& repo() { return m_repo; }
    void close();

    int32_t counter() const;
    void setCounter(int32_t value) const;
    // A file under work/ with these bytes; returns its path.
    std::string file(const std::string& name, const std::string& bytes) const;
    // The live records the store holds now, read through a store handle of its own.
    std::vector<dbm_record> stored() const;
    // The data file's size now.
    long long dataSize() const;

private:
    TempDir m_dir;
    Home m_home;
    std::unique_ptr<mylib_dbm> m_store;
    OpenRepository m_repo;
};
