// The test home of the version view tests.
#include "VersionViewHome.h"

#include "BaselineFiles.h"
#include "RevisionCounter.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

// m_home is built from m_dir's path, so this relies on m_dir being declared before m_home in the
// class; members are set up in declaration order.
VersionViewHome::VersionViewHome() : m_home(m_dir.path() + "/home")
{
    // conf, the data folder's baseline folder and bin are made up front, so tests start from a
    // home whose folders already exist.
    std::filesystem::create_directories(m_home.conf());
    std::filesystem::create_directories(baseline_folder(m_home.data()));
    std::filesystem::create_directories(m_home.bin());
    int32_t counter = 0;
    // The globalid file starts at counter 0. A failure throws, so the fixture fails as it is
    // built, not later inside a test.
    if (create_global_id(globalId(), counter) != 0)
        throw std::runtime_error("globalid");
}

std::string VersionViewHome::makeDatabase(const std::string& name)
{
    // The folder sits in the temporary directory beside the home, not inside it.
    const std::string folder = m_dir.file(name);
    std::filesystem::create_directories(baseline_folder(folder));
    return folder;
}

int32_t VersionViewHome::addVersion(const std::string& dbFolder, RepositoryKind kind, const std::string& repo,
                                    const std::string& fname, const std::string& bytes, const std::string& memo)
{
    const std::string base = repository_base_path(dbFolder, kind, repo);
    mylib_dbm store(base.c_str());
    // EXPECT rather than ASSERT, because an ASSERT cannot return a value from this function; the
    // test goes on and reports the failure.
    EXPECT_TRUE(store.is_open()) << base;
    dbm_record added;
    // The append runs inside with_revision_counter on this home's globalid file, which supplies
    // the revision passed to appendrecord; the lambda's return code becomes rc.
    int rc = with_revision_counter(globalId(), [&](int32_t& revision) {
        return store.appendrecord(bytes.data(), static_cast<int64_t>(bytes.size()), fname.c_str(), memo.c_str(),
                                  &added, revision);
    });
    EXPECT_EQ(rc, DBM_OK);
    return added.id;
}

std::vector<dbm_record> VersionViewHome::records(const std::string& dbFolder, RepositoryKind kind,
                                                 const std::string& repo)
{
    // A separate store object is used, so reading never touches m_store or the records cached by
    // open.
    mylib_dbm store(repository_base_path(dbFolder, kind, repo).c_str());
    std::vector<dbm_record> out;
    EXPECT_EQ(store.fetchrecord(out), DBM_OK);
    return out;
}

int32_t VersionViewHome::counter() const
{
    // If ReadGlobalId does not set value, the result stays -1.
    int32_t value = -1;
    ReadGlobalId(globalId(), value);
    return value;
}

OpenRepository& VersionViewHome::open(const std::string& dbName, const std::string& dbFolder, RepositoryKind kind,
                                      const std::string& repo)
{
    // The repository is reset before m_store is replaced, so no field from an earlier open
    // survives. m_repo.store is then pointed at the new store.
    m_repo = OpenRepository{};
    m_store = std::make_unique<mylib_dbm>(repository_base_path(dbFolder, kind, repo).c_str());
    EXPECT_TRUE(m_store->is_open());
    m_repo.dbIndex = 0;
    m_repo.dbName = dbName;
    m_repo.dbFolder = dbFolder;
    m_repo.kind = kind;
    m_repo.name = repo;
    m_repo.store = m_store.get();
    // The records are read once, here. Versions added later only appear after another open.
    EXPECT_EQ(m_store->fetchrecord(m_repo.records), DBM_OK);
    return m_repo;
}
