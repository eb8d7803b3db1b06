// Tests of changing a stored version's memo.
#include "VersionMemo.h"

#include "BaselineFiles.h"
#include "RepositoryHome.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(VersionViewMemo, StoresTheMemoAndFetchesTheRecordsAgain)
{
    RepositoryHome t{{.temp = false}};   // temp/ is made by what extracts a version
    t.addVersion(t.data(), RepositoryKind::Version, "docs", "a.txt", "a", "first");
    const int32_t id = t.addVersion(t.data(), RepositoryKind::Version, "docs", "b.txt", "b", "a longer old memo");
    OpenRepository& repo = t.open("Default DataBase", t.data(), RepositoryKind::Version, "docs");
    // Another writer adds a version while the repository is open.
    t.addVersion(t.data(), RepositoryKind::Version, "docs", "c.txt", "c", "from outside");

    const VersionMemo::Result r = VersionMemo::change(repo, id, "short");
    ASSERT_EQ(r.status, VersionMemo::Status::Ok);
    EXPECT_EQ(r.memo, "short");
    const auto stored = RepositoryHome::records(t.data(), RepositoryKind::Version, "docs");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_STREQ(stored[1].memo, "short");
    EXPECT_STREQ(stored[0].memo, "first");
    ASSERT_EQ(repo.records.size(), 3u);
    EXPECT_EQ(repo.memo(id), "short");

    // The same text again is simply written again.
    EXPECT_EQ(VersionMemo::change(repo, id, "short").status, VersionMemo::Status::Ok);
    EXPECT_STREQ(RepositoryHome::records(t.data(), RepositoryKind::Version, "docs")[1].memo, "short");
}

TEST(VersionViewMemo, LockedBaselineAndVanishedVersionChangeNothing)
{
    RepositoryHome t{{.temp = false}};   // temp/ is made by what extracts a version
    const int32_t id = t.addVersion(t.data(), RepositoryKind::Baseline, "release", "a.txt", "a", "kept");
    OpenRepository& repo = t.open("Default DataBase", t.data(), RepositoryKind::Baseline, "release");

    ASSERT_EQ(LockBaseline(t.data(), "release"), 0);
    EXPECT_EQ(VersionMemo::change(repo, id, "new").status, VersionMemo::Status::Locked);
    EXPECT_EQ(VersionMemo::message(VersionMemo::Status::Locked, "release"),
              "The baseline repository release has been locked!");
    EXPECT_STREQ(RepositoryHome::records(t.data(), RepositoryKind::Baseline, "release")[0].memo, "kept");
    ASSERT_EQ(UnlockBaseline(t.data(), "release"), 0);

    // Deleted by another writer after the records were fetched: the report loses the row.
    {
        mylib_dbm other((t.data() + "/baseline/release").c_str());
        ASSERT_EQ(other.deleterecord(id), DBM_OK);
    }
    EXPECT_EQ(VersionMemo::change(repo, id, "new").status, VersionMemo::Status::Ok);
    EXPECT_TRUE(repo.records.empty());
}

TEST(VersionViewMemo, AStoreThatRefusesTheChangeLeavesTheRecords)
{
    RepositoryHome t{{.temp = false}};   // temp/ is made by what extracts a version
    const int32_t id = t.addVersion(t.data(), RepositoryKind::Version, "docs", "a.txt", "a", "kept");
    OpenRepository& repo = t.open("Default DataBase", t.data(), RepositoryKind::Version, "docs");
    // The index file lost its records behind the repository's back.
    ASSERT_EQ(::truncate((t.data() + "/docs.cir").c_str(), DBM_HEADER_SIZE), 0);

    const VersionMemo::Result r = VersionMemo::change(repo, id, "new");
    EXPECT_EQ(r.status, VersionMemo::Status::ChangeFailed);
    EXPECT_EQ(VersionMemo::message(r.status, "docs"), "The memo cannot be changed!");
    // The records hold no memo; the one version is still the one listed.
    ASSERT_EQ(repo.records.size(), 1u);
    EXPECT_EQ(repo.records[0].id, id);
    EXPECT_STREQ(repo.records[0].fname, "a.txt");
}
