// Tests of loading a repository and numbering versions stored without a revision number.
#include "LoadedRepository.h"

#include "RevisionCounter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class LoadedRepositoryTest : public ::testing::Test {
protected:
    // Every test goes through this helper for store paths, so stores always live in the Version
    // folder under `db`. Callers add ".cir" for the index file and ".cag" for the data file.
    std::string base(const std::string& name) const { return repository_base_path(db.path(), RepositoryKind::Version, name); }
    // The revision counter lives in its own temporary folder, apart from the stores. So a test
    // that never calls setCounter loads with no counter file at all.
    std::string counterPath() const { return conf.file("globalid"); }

    // Appends versions with the given revision numbers (0: none yet).
    void makeStore(const std::string& name, const std::vector<int32_t>& revisions)
    {
        // Opening a base path with no files yet must give an open store. The test stops at once if
        // it does not.
        mylib_dbm store(base(name).c_str());
        ASSERT_TRUE(store.is_open());
        for (int32_t r : revisions) {
            int32_t revision = r;
            // Each version holds the single byte "x". So N versions make an N-byte data file,
            // which the damaged-store test relies on when it cuts bytes off the end.
            ASSERT_EQ(store.appendrecord("x", 1, "f.txt", "", nullptr, revision), DBM_OK);
        }
    }
    void setCounter(int32_t value)
    {
        // The counter file is created first and then overwritten with the wanted value. An `error`
        // of 0 from create_global_id counts as success.
        ASSERT_EQ(create_global_id(counterPath(), {}).error, 0);
        ASSERT_EQ(WriteGlobalId(counterPath(), value), 0);
    }
    int32_t counter() const
    {
        // The value starts at -1, so a read that leaves it untouched cannot pass for a real
        // counter value in the checks.
        int32_t value = -1;
        ReadGlobalId(counterPath(), value);
        return value;
    }
    // The revision ids are kept in record order, so the checks also pin the order in which
    // versions are listed.
    static std::vector<int32_t> revisions(const std::vector<dbm_entry>& records)
    {
        std::vector<int32_t> out;
        for (const dbm_entry& r : records)
            out.push_back(r.revision_id);
        return out;
    }

    TempDir db;
    TempDir conf;
};

}  // namespace

TEST_F(LoadedRepositoryTest, NumbersUnnumberedVersionsOnceInFileOrder)
{
    // With {0, 7, 0, 0} and the counter at 20, the unnumbered versions take 20, 21 and 22 in file
    // order. The 7 is kept, and the counter ends at 23, the next free number.
    makeStore("docs", {0, 7, 0, 0});
    setCounter(20);

    LoadedRepository first = load_repository(db.path(), RepositoryKind::Version, "docs", counterPath());
    ASSERT_EQ(first.status, LoadedRepository::Status::Ok);
    ASSERT_TRUE(first.store && first.store->is_open());
    EXPECT_EQ(revisions(first.records), (std::vector<int32_t>{20, 7, 21, 22}));
    EXPECT_EQ(first.unnumbered, 0);
    EXPECT_EQ(counter(), 23);
    // The store is closed before the second load, which opens it again by itself.
    first.store->close();

    // The numbers are in the index file: the next load shows the same ones and takes none.
    LoadedRepository second = load_repository(db.path(), RepositoryKind::Version, "docs", counterPath());
    ASSERT_EQ(second.status, LoadedRepository::Status::Ok);
    EXPECT_EQ(revisions(second.records), (std::vector<int32_t>{20, 7, 21, 22}));
    // The counter is still 23, so a load whose versions are all numbered takes no numbers.
    EXPECT_EQ(counter(), 23);
}

TEST_F(LoadedRepositoryTest, WithoutTheCounterVersionsStayUnnumberedAndNothingIsInvented)
{
    makeStore("docs", {0, 0});
    // A snapshot of the index file shows that a load without a counter writes nothing into it.
    const std::string before = readFileBytes(base("docs") + ".cir");

    LoadedRepository loaded = load_repository(db.path(), RepositoryKind::Version, "docs", counterPath());
    ASSERT_EQ(loaded.status, LoadedRepository::Status::Ok);
    EXPECT_EQ(revisions(loaded.records), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(loaded.unnumbered, 2);
    // With no counter file, numbering fails and reports a nonzero error. Both versions keep 0 and
    // are counted as unnumbered.
    EXPECT_NE(loaded.numberingError, 0);
    loaded.store->close();
    EXPECT_EQ(readFileBytes(base("docs") + ".cir"), before);
}

TEST_F(LoadedRepositoryTest, EmptyRepositoryLoadsWithNoRecords)
{
    // A name with no store files still loads with status Ok and no records. The counter stays at
    // 5.
    setCounter(5);
    LoadedRepository loaded = load_repository(db.path(), RepositoryKind::Version, "empty", counterPath());
    ASSERT_EQ(loaded.status, LoadedRepository::Status::Ok);
    EXPECT_TRUE(loaded.records.empty());
    EXPECT_EQ(counter(), 5);
}

TEST_F(LoadedRepositoryTest, BrokenStoreLoadsForReadingAndBadNameIsAnErrorThatChangesNothing)
{
    const std::string junk = "not a store";
    ASSERT_TRUE(writeFileBytes(base("broken") + ".cir", junk));
    // The index file holds text that is not a store, and the data file is empty.
    ASSERT_TRUE(writeFileBytes(base("broken") + ".cag", ""));
    setCounter(5);

    LoadedRepository broken = load_repository(db.path(), RepositoryKind::Version, "broken", counterPath());
    // A damaged store is listed for reading only.
    ASSERT_EQ(broken.status, LoadedRepository::Status::Ok);
    ASSERT_TRUE(broken.store);
    // The load itself reports Ok. Only writeStatus marks the store as damaged, and the index bytes
    // are checked afterwards to be unchanged.
    EXPECT_EQ(broken.writeStatus, DBM_ERR_DAMAGED);
    EXPECT_TRUE(broken.records.empty());
    broken.store->close();
    EXPECT_EQ(readFileBytes(base("broken") + ".cir"), junk);

    // "../x" would leave the database folder. The load fails as OpenFailed, creates no file
    // outside and leaves the counter alone.
    LoadedRepository escaping = load_repository(db.path(), RepositoryKind::Version, "../x", counterPath());
    EXPECT_EQ(escaping.status, LoadedRepository::Status::OpenFailed);
    EXPECT_FALSE(fileExists(db.path() + "/../x.cir"));
    EXPECT_EQ(counter(), 5);
    EXPECT_EQ(load_repository_error_text("broken"), "Can not open repository broken!");
}

// A damaged store whose data file lost the bytes of some versions lists the others and says how
// many it left out, for the message that tells the user.
TEST_F(LoadedRepositoryTest, DamagedStoreCountsTheVersionsItCouldNotRead)
{
    // Each case builds 10 one-byte versions and cuts cutBytes off the data file, so the last
    // cutBytes versions lose their bytes. For example, with deleteLast, a cut of 2 hits the
    // deleted version 10 and the live version 9: 8 are listed and 1 is unreadable.
    const struct {
        const char* label;
        size_t cutBytes;        // cut off the end of the data file; every version is one byte
        bool deleteLast;        // the last version was deleted before: it is not counted
        size_t listed;
        size_t unreadable;
        int writeStatus;
    } cases[] = {
        {"sound", 0, false, 10, 0, DBM_OK},
        {"one version's bytes cut off", 1, false, 9, 1, DBM_ERR_DAMAGED},
        {"two versions' bytes cut off", 2, false, 8, 2, DBM_ERR_DAMAGED},
        {"every version's bytes cut off", 10, false, 0, 10, DBM_ERR_DAMAGED},
        {"a deleted version's bytes cut off", 1, true, 9, 0, DBM_ERR_DAMAGED},
        {"a deleted and a live version's bytes cut off", 2, true, 8, 1, DBM_ERR_DAMAGED},
    };
    // Every version is stored as revision 1, so nothing needs numbering here. The counter only has
    // to exist.
    setCounter(100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* ending : {".cir", ".cag"})
            std::remove((base("docs") + ending).c_str());
        makeStore("docs", std::vector<int32_t>(10, 1));
        if (c.deleteLast) {
            mylib_dbm store(base("docs").c_str());
            ASSERT_EQ(store.deleterecord(10), DBM_OK);
        }
        std::string cag = readFileBytes(base("docs") + ".cag");
        // The data file is still 10 bytes after deleterecord, so a deleted version's byte stays in
        // it.
        ASSERT_EQ(cag.size(), 10u);
        cag.resize(cag.size() - c.cutBytes);
        ASSERT_TRUE(writeFileBytes(base("docs") + ".cag", cag));

        LoadedRepository loaded = load_repository(db.path(), RepositoryKind::Version, "docs", counterPath());
        ASSERT_EQ(loaded.status, LoadedRepository::Status::Ok);
        EXPECT_EQ(loaded.writeStatus, c.writeStatus);
        EXPECT_EQ(loaded.records.size(), c.listed);
        EXPECT_EQ(loaded.unreadable, c.unreadable);
    }
}
