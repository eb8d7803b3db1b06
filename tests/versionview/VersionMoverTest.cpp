// Tests of moving a version into another repository.
#include "VersionMover.h"

#include "BaselineFiles.h"
#include "RepositoryHome.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Builds a move target field by field, for the target kind, database name, database folder and
// repository name.
MoveTarget targetOf(RepositoryKind kind, const std::string& db, const std::string& folder, const std::string& repo)
{
    MoveTarget t;
    t.kind = kind;
    t.dataBase = db;
    t.folder = folder;
    t.repository = repo;
    return t;
}

// SetUp stores three versions of plan.doc in docs, which the source-id checks show as ids 1, 2 and
// 3, plus one version in archive. It then opens docs as the source repository.
class VersionMoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.addVersion(t.data(), RepositoryKind::Version, "docs", "plan.doc", "v1", "first draft");
        // moved is the id of the second version, the one each test moves.
        moved = t.addVersion(t.data(), RepositoryKind::Version, "docs", "plan.doc", "version two", "second draft");
        t.addVersion(t.data(), RepositoryKind::Version, "docs", "plan.doc", "v3", "third");
        t.addVersion(t.data(), RepositoryKind::Version, "archive", "old.doc", "old", "");
        t.open("Default DataBase", t.data(), RepositoryKind::Version, "docs");
    }

    // Reads the ids from the store on disk, not from the open repository, so the tests check what
    // was actually written.
    std::vector<int32_t> sourceIds() const
    {
        std::vector<int32_t> ids;
        for (const dbm_record& r : RepositoryHome::records(t.data(), RepositoryKind::Version, "docs"))
            ids.push_back(r.id);
        return ids;
    }
    // Cuts the record's bytes out of the target's .cag file, using the record's start and len.
    std::string targetBytes(const dbm_record& r, const std::string& base) const
    {
        return readFileBytes(base + ".cag").substr(static_cast<size_t>(r.start), static_cast<size_t>(r.len));
    }

    // t is declared before moved, so SetUp can use it.
    RepositoryHome t{{.temp = false}};   // temp/ is made by what extracts a version
    int32_t moved = 0;
};

}  // namespace

TEST_F(VersionMoverTest, WithinADatabaseTheVersionGetsANewRevisionAndLeavesTheSource)
{
    // Worked example: the move takes counterBefore as the new revision and raises the counter by
    // exactly one.
    const int32_t counterBefore = t.counter();
    const VersionMover::Result r = VersionMover::move(
        t.repository(), moved, targetOf(RepositoryKind::Version, "Default DataBase", t.data(), "archive"),
        t.globalId());
    ASSERT_EQ(r.status, VersionMover::Status::Ok);
    EXPECT_TRUE(r.moved);
    EXPECT_EQ(r.revision, counterBefore);
    EXPECT_EQ(t.counter(), counterBefore + 1);

    // The source loses only the moved id, both on disk and in the open repository's records.
    EXPECT_EQ(sourceIds(), (std::vector<int32_t>{1, 3}));
    ASSERT_EQ(t.repository().records.size(), 2u);
    EXPECT_EQ(t.repository().find(moved), nullptr);

    const auto target = RepositoryHome::records(t.data(), RepositoryKind::Version, "archive");
    ASSERT_EQ(target.size(), 2u);
    // In archive, the moved version comes after the one old.doc record, with its name, memo, new
    // revision and bytes.
    EXPECT_EQ(target[1].id, 2);
    EXPECT_STREQ(target[1].fname, "plan.doc");
    EXPECT_STREQ(target[1].memo, "second draft");
    EXPECT_EQ(target[1].revision_id, counterBefore);
    EXPECT_EQ(targetBytes(target[1], t.data() + "/archive"), "version two");
}

TEST_F(VersionMoverTest, AcrossDatabasesIntoAListedBaselineMadeOnTheWay)
{
    // The other database starts with no release baseline; only its pre-defined files list, written
    // below, exists before the move.
    const std::string other = t.makeDatabase("projects");
    // Listing plan.doc in release's pre-defined files list is what allows the baseline to accept
    // it.
    ASSERT_EQ(AppendToBaselineList(baseline_list_path(other, "release"), "plan.doc"), 0);
    const VersionMover::Result r = VersionMover::move(
        t.repository(), moved, targetOf(RepositoryKind::Baseline, "Projects", other, "release"), t.globalId());
    ASSERT_EQ(r.status, VersionMover::Status::Ok);
    const auto target = RepositoryHome::records(other, RepositoryKind::Baseline, "release");
    ASSERT_EQ(target.size(), 1u);
    EXPECT_STREQ(target[0].memo, "second draft");
    EXPECT_EQ(targetBytes(target[0], other + "/baseline/release"), "version two");
    // Moving across databases also removes the version from the source.
    EXPECT_EQ(sourceIds(), (std::vector<int32_t>{1, 3}));
}

TEST_F(VersionMoverTest, RefusedTargetsMoveNothing)
{
    const std::string db = t.data();
    // The locked baseline lists plan.doc, so only the lock can refuse the move.
    t.addVersion(db, RepositoryKind::Baseline, "locked", "x.doc", "x", "");
    ASSERT_EQ(LockBaseline(db, "locked"), 0);
    ASSERT_EQ(AppendToBaselineList(baseline_list_path(db, "locked"), "plan.doc"), 0);
    // unlisted does not list plan.doc, while holding lists it and already holds a plan.doc.
    t.addVersion(db, RepositoryKind::Baseline, "unlisted", "x.doc", "x", "");
    t.addVersion(db, RepositoryKind::Baseline, "holding", "plan.doc", "y", "");
    ASSERT_EQ(AppendToBaselineList(baseline_list_path(db, "holding"), "plan.doc"), 0);
    // A second database entry whose folder is the first one by another path.
    const std::string alias = t.makeDatabase("alias-parent") + "/alias";
    // The alias reaches the source folder by another path, so the same-repository check must catch
    // a match by folder, not only by an identical string.
    std::filesystem::create_directory_symlink(db, alias);

    struct Case {
        const char* what;
        MoveTarget target;
        VersionMover::Status status;
        const char* message;
    };
    const Case cases[] = {
        {"locked baseline", targetOf(RepositoryKind::Baseline, "Default DataBase", db, "locked"),
         VersionMover::Status::TargetLocked, "The baseline repository locked has been locked!"},
        {"file not in the list", targetOf(RepositoryKind::Baseline, "Default DataBase", db, "unlisted"),
         VersionMover::Status::NotInList, "The file is not in this baseline's pre-defined files list!"},
        {"baseline holds the name", targetOf(RepositoryKind::Baseline, "Default DataBase", db, "holding"),
         VersionMover::Status::AlreadyInBaseline, "The file is already in this baseline repository!"},
        {"the source itself", targetOf(RepositoryKind::Version, "Default DataBase", db, "docs"),
         VersionMover::Status::SameRepository, "The file is already in this repository!"},
        {"the source by another path", targetOf(RepositoryKind::Version, "Alias", alias, "docs"),
         VersionMover::Status::SameRepository, "The file is already in this repository!"},
        {"no repository", targetOf(RepositoryKind::Version, "Default DataBase", db, ""),
         VersionMover::Status::NoTarget, "Please choose the repository you want to move this file into!"},
        {"path too long", targetOf(RepositoryKind::Version, "Default DataBase", db, std::string(250, 'n')),
         VersionMover::Status::PathTooLong, nullptr},
    };
    const int32_t counterBefore = t.counter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VersionMover::Result r = VersionMover::move(t.repository(), moved, c.target, t.globalId());
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.moved);
        if (c.message) {
            EXPECT_EQ(VersionMover::message(r.status, c.target.repository), c.message);
        }
        // Every refusal leaves the source with all three ids, both on disk and in memory.
        EXPECT_EQ(sourceIds(), (std::vector<int32_t>{1, 2, 3}));
        EXPECT_EQ(t.repository().records.size(), 3u);
    }
    EXPECT_EQ(RepositoryHome::records(db, RepositoryKind::Baseline, "holding").size(), 1u);
    EXPECT_EQ(RepositoryHome::records(db, RepositoryKind::Baseline, "locked").size(), 1u);
    // The target baselines keep their one record, and no case uses up a revision number.
    EXPECT_EQ(t.counter(), counterBefore);
}

TEST_F(VersionMoverTest, ATargetThatCannotBeCreatedLeavesTheVersionLive)
{
    const std::string gone = t.makeDatabase("gone");
    // The folder is removed after the database is made, so creating the target fails.
    std::filesystem::remove_all(gone);   // the database folder vanished after it was listed
    const int32_t counterBefore = t.counter();

    const VersionMover::Result r = VersionMover::move(
        t.repository(), moved, targetOf(RepositoryKind::Version, "Gone", gone, "archive"), t.globalId());
    // The failure leaves the version in the source, leaves the counter unchanged and does not
    // recreate the removed folder.
    EXPECT_EQ(r.status, VersionMover::Status::MoveFailed);
    EXPECT_FALSE(r.moved);
    EXPECT_EQ(VersionMover::message(r.status, "archive"), "The file cannot be moved into the repository archive!");
    EXPECT_EQ(sourceIds(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_NE(t.repository().find(moved), nullptr);
    EXPECT_EQ(t.counter(), counterBefore);
    EXPECT_FALSE(std::filesystem::exists(gone));
}

// A locked source baseline refuses the move, and its record stays on disk.
TEST_F(VersionMoverTest, ALockedSourceBaselineKeepsItsVersion)
{
    const int32_t id = t.addVersion(t.data(), RepositoryKind::Baseline, "frozen", "a.doc", "a", "");
    OpenRepository& repo = t.open("Default DataBase", t.data(), RepositoryKind::Baseline, "frozen");
    ASSERT_EQ(LockBaseline(t.data(), "frozen"), 0);
    const VersionMover::Result r = VersionMover::move(
        repo, id, targetOf(RepositoryKind::Version, "Default DataBase", t.data(), "archive"), t.globalId());
    EXPECT_EQ(r.status, VersionMover::Status::SourceLocked);
    EXPECT_EQ(RepositoryHome::records(t.data(), RepositoryKind::Baseline, "frozen").size(), 1u);
}
