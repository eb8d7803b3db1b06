// A temporary home with one repository open as the main program holds it.
#pragma once
#include "OpenRepository.h"
#include "TempHome.h"

#include <memory>
#include <string>
#include <vector>

class RepositoryHome : public TempHome {
public:
    using TempHome::TempHome;

    // Opens (creating) a repository of the default database and makes it the open one.
    OpenRepository& open(const std::string& name, RepositoryKind kind = RepositoryKind::Version);
    // Opens (creating) a repository of any database; its store lives until the next open or close.
    OpenRepository& open(const std::string& dbName, const std::string& dbFolder, RepositoryKind kind,
                         const std::string& name);
    OpenRepository& repository() { return m_repo; }
    void close();

    // The live records the open repository's store holds now, read through a handle of its own.
    std::vector<dbm_record> stored() const;
    // The open repository's data file size now, or -1.
    long long dataSize() const;

private:
    OpenRepository m_repo;
};
