// The open repository of the version command tests.
#include "RepositoryHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

OpenRepository& RepositoryHome::open(const std::string& name, RepositoryKind kind)
{
    // The short form uses the default database name and the home's data folder.
    return open("Default DataBase", data(), kind, name);
}

OpenRepository& RepositoryHome::open(const std::string& dbName, const std::string& dbFolder, RepositoryKind kind,
                                     const std::string& name)
{
    // Resetting first destroys any earlier store before a new one is made, possibly on the same
    // files.
    close();
    m_repo.store = std::make_unique<mylib_dbm>(repository_base_path(dbFolder, kind, name).c_str());
    // EXPECT instead of ASSERT: a failed open is recorded, but the fields are still filled in.
    EXPECT_TRUE(m_repo.store->is_open());
    m_repo.dbIndex = 0;
    m_repo.dbName = dbName;
    m_repo.dbFolder = dbFolder;
    m_repo.kind = kind;
    m_repo.name = name;
    // records holds the list as fetched at open time.
    EXPECT_EQ(m_repo.store->fetchlist(m_repo.records), DBM_OK);
    return m_repo;
}

void RepositoryHome::close()
{
    // Assigning a fresh OpenRepository drops the store and clears every field.
    m_repo = OpenRepository{};
}

std::vector<dbm_record> RepositoryHome::stored() const
{
    // Reads again by the open repository's folder, kind and name, instead of returning the list
    // kept at open time.
    return records(m_repo.dbFolder, m_repo.kind, m_repo.name);
}

long long RepositoryHome::dataSize() const
{
    struct stat st;
    // -1 when the ".cag" data file of the open repository cannot be stat'ed.
    return ::stat((m_repo.basePath() + ".cag").c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}
