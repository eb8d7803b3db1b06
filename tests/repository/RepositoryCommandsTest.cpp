// Tests of creating, renaming and deleting repository files.
#include "RepositoryCommands.h"

#include "BaselineFiles.h"
#include "TempDir.h"
#include "mylib_dbm.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class RepositoryCommandsTest : public ::testing::Test {
protected:
    // Baseline repositories are kept in this subfolder, so it must exist before any Baseline store
    // is made. mkdir must succeed, so the folder cannot already be there.
    void SetUp() override { ASSERT_EQ(mkdir(db.file("baseline").c_str(), 0755), 0); }

    std::string base(RepositoryKind kind, const std::string& name) const
    {
        return repository_base_path(db.path(), kind, name);
    }
    // A store holding one version with the given bytes.
    void makeStore(RepositoryKind kind, const std::string& name, const std::string& bytes)
    {
        mylib_dbm store(base(kind, name).c_str());
        ASSERT_TRUE(store.is_open());
        // The revision is fixed at 1, so these stores never need numbering.
        int32_t revision = 1;
        ASSERT_EQ(store.appendrecord(bytes.data(), static_cast<int64_t>(bytes.size()), "f.txt", "memo", nullptr,
                                     revision),
                  DBM_OK);
    }
    std::string storeBytes(RepositoryKind kind, const std::string& name) const
    {
        // The index and data files are joined with "|", so one string comparison checks both files
        // at once.
        return readFileBytes(base(kind, name) + ".cir") + "|" + readFileBytes(base(kind, name) + ".cag");
    }

    TempDir db;
};

}  // namespace

TEST_F(RepositoryCommandsTest, CreateMakesTheStoreAndRefusesATakenName)
{
    EXPECT_EQ(RepositoryCommands::create(db.path(), RepositoryKind::Version, "docs"), RepositoryResult::Ok);
    EXPECT_TRUE(fileExists(base(RepositoryKind::Version, "docs") + ".cir"));
    EXPECT_TRUE(fileExists(base(RepositoryKind::Version, "docs") + ".cag"));
    // A second create of the same name is refused.
    EXPECT_EQ(RepositoryCommands::create(db.path(), RepositoryKind::Version, "docs"), RepositoryResult::AlreadyExists);
    // The baseline folder is another folder.
    EXPECT_EQ(RepositoryCommands::create(db.path(), RepositoryKind::Baseline, "docs"), RepositoryResult::Ok);
}

TEST_F(RepositoryCommandsTest, CreateTreatsEveryLeftoverFileOfTheNameAsTaken)
{
    ASSERT_TRUE(writeFileBytes(base(RepositoryKind::Version, "orphan") + ".cir", "old index"));
    ASSERT_TRUE(writeFileBytes(baseline_list_path(db.path(), "listed"), "a\r\n"));
    ASSERT_TRUE(writeFileBytes(baseline_lock_path(db.path(), "locked"), ""));
    // Any one leftover file is enough to block a name: a lone index file, a list file, or a lock
    // file.
    EXPECT_EQ(RepositoryCommands::create(db.path(), RepositoryKind::Version, "orphan"), RepositoryResult::AlreadyExists);
    EXPECT_EQ(RepositoryCommands::create(db.path(), RepositoryKind::Baseline, "listed"), RepositoryResult::AlreadyExists);
    EXPECT_EQ(RepositoryCommands::create(db.path(), RepositoryKind::Baseline, "locked"), RepositoryResult::AlreadyExists);
    // A refused create leaves the leftover bytes as they were and adds no data file beside them.
    EXPECT_EQ(readFileBytes(base(RepositoryKind::Version, "orphan") + ".cir"), "old index");
    EXPECT_FALSE(fileExists(base(RepositoryKind::Version, "orphan") + ".cag"));
}

TEST_F(RepositoryCommandsTest, CreateChecksTheNameBeforeTouchingTheFolder)
{
    // The limit includes 100: 100 characters pass and 101 fail. A name of blanks only is accepted.
    // A slash or backslash is refused as a bad character, even in "../escape", which also starts
    // with dots. Only ".." itself gives NameDots.
    const struct {
        std::string name;
        RepositoryResult result;
    } cases[] = {
        {"", RepositoryResult::NameEmpty},
        {std::string(101, 'n'), RepositoryResult::NameTooLong},
        {std::string(100, 'n'), RepositoryResult::Ok},
        {"   ", RepositoryResult::Ok},
        {"../escape", RepositoryResult::NameBadCharacter},
        {"a\\b", RepositoryResult::NameBadCharacter},
        {"..", RepositoryResult::NameDots},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RepositoryCommands::create(db.path(), RepositoryKind::Version, c.name), c.result) << c.name;
    // Nothing appears in the parent folder, so the name is checked before any file is made.
    EXPECT_FALSE(fileExists(db.path() + "/../escape.cir"));
}

TEST_F(RepositoryCommandsTest, RenameMovesEveryFileOfABaseline)
{
    makeStore(RepositoryKind::Baseline, "old", "version bytes");
    ASSERT_TRUE(writeFileBytes(baseline_list_path(db.path(), "old"), "a\r\nb\r\n"));
    ASSERT_TRUE(writeFileBytes(baseline_lock_path(db.path(), "old"), ""));
    const std::string before = storeBytes(RepositoryKind::Baseline, "old");

    // Rename moves the index, the data, the list and the lock file. The lock carries over, since
    // the new name reads as locked.
    EXPECT_EQ(RepositoryCommands::rename(db.path(), RepositoryKind::Baseline, "old", "new"), RepositoryResult::Ok);
    EXPECT_EQ(storeBytes(RepositoryKind::Baseline, "new"), before);
    EXPECT_EQ(readFileBytes(baseline_list_path(db.path(), "new")), "a\r\nb\r\n");
    EXPECT_EQ(IsBaselineLocked(db.path(), "new"), 1);
    for (const char* ext : {".cir", ".cag", ".list", ".lock"})
        EXPECT_FALSE(fileExists(base(RepositoryKind::Baseline, "old") + ext)) << ext;
}

TEST_F(RepositoryCommandsTest, RenameNeverOverwritesAnotherRepository)
{
    makeStore(RepositoryKind::Version, "mine", "my versions");
    makeStore(RepositoryKind::Version, "theirs", "their versions");
    const std::string mine = storeBytes(RepositoryKind::Version, "mine");
    const std::string theirs = storeBytes(RepositoryKind::Version, "theirs");

    // A rename onto a name whose store exists is refused, and neither store's bytes change.
    EXPECT_EQ(RepositoryCommands::rename(db.path(), RepositoryKind::Version, "mine", "theirs"),
              RepositoryResult::AlreadyExists);
    EXPECT_EQ(storeBytes(RepositoryKind::Version, "mine"), mine);
    EXPECT_EQ(storeBytes(RepositoryKind::Version, "theirs"), theirs);

    // A leftover index file alone also blocks the name.
    ASSERT_TRUE(writeFileBytes(base(RepositoryKind::Version, "half") + ".cir", "leftover"));
    // A single leftover index file is enough to refuse the target name.
    EXPECT_EQ(RepositoryCommands::rename(db.path(), RepositoryKind::Version, "mine", "half"),
              RepositoryResult::AlreadyExists);
    EXPECT_EQ(readFileBytes(base(RepositoryKind::Version, "half") + ".cir"), "leftover");
    EXPECT_EQ(storeBytes(RepositoryKind::Version, "mine"), mine);
}

TEST_F(RepositoryCommandsTest, MoveNoReplaceRefusesAnExistingTarget)
{
    ASSERT_TRUE(writeFileBytes(db.file("a"), "A"));
    ASSERT_TRUE(writeFileBytes(db.file("b"), "B"));
    // moveNoReplace returns an errno value, EEXIST here, and leaves both files as they were. A
    // free target gives 0, and the source is gone afterwards.
    EXPECT_EQ(RepositoryCommands::moveNoReplace(db.file("a"), db.file("b")), EEXIST);
    EXPECT_EQ(readFileBytes(db.file("a")), "A");
    EXPECT_EQ(readFileBytes(db.file("b")), "B");
    EXPECT_EQ(RepositoryCommands::moveNoReplace(db.file("a"), db.file("c")), 0);
    EXPECT_FALSE(fileExists(db.file("a")));
    EXPECT_EQ(readFileBytes(db.file("c")), "A");
}

TEST_F(RepositoryCommandsTest, RenameUndoesTheMovesBeforeAFailedOne)
{
    makeStore(RepositoryKind::Baseline, "old", "version bytes");
    ASSERT_TRUE(writeFileBytes(baseline_list_path(db.path(), "old"), "a\r\n"));
    const std::string before = storeBytes(RepositoryKind::Baseline, "old");

    // The third move (the list) fails after both store files carry the new name.
    int calls = 0;
    // This mover counts its calls and fails the third with EIO. All other calls do the real move,
    // including the moves back to the old name.
    auto failThird = [&](const std::string& from, const std::string& to) {
        return ++calls == 3 ? EIO : RepositoryCommands::moveNoReplace(from, to);
    };
    // The fifth argument replaces the move step. After the failure, rename moves the first two
    // files back and reports RenameFailed.
    EXPECT_EQ(RepositoryCommands::rename(db.path(), RepositoryKind::Baseline, "old", "new", failThird),
              RepositoryResult::RenameFailed);
    EXPECT_EQ(storeBytes(RepositoryKind::Baseline, "old"), before);
    EXPECT_EQ(readFileBytes(baseline_list_path(db.path(), "old")), "a\r\n");
    // Nothing is left under the new name once the undo has finished.
    for (const char* ext : {".cir", ".cag", ".list"})
        EXPECT_FALSE(fileExists(base(RepositoryKind::Baseline, "new") + ext)) << ext;
}

TEST_F(RepositoryCommandsTest, RenameSaysSoWhenTheUndoFails)
{
    makeStore(RepositoryKind::Version, "old", "v");
    int calls = 0;
    // The data file moves, the index file fails, and moving the data file back fails too.
    auto mover = [&](const std::string& from, const std::string& to) {
        ++calls;
        // Only the first call succeeds. For a Version store that moves the data file, and the
        // index move and the move back both fail.
        return calls == 1 ? RepositoryCommands::moveNoReplace(from, to) : EIO;
    };
    // When the undo also fails, the result is RenameIncomplete rather than RenameFailed.
    EXPECT_EQ(RepositoryCommands::rename(db.path(), RepositoryKind::Version, "old", "new", mover),
              RepositoryResult::RenameIncomplete);
    // The store is left split: the data file is under the new name and the index file under the
    // old one.
    EXPECT_TRUE(fileExists(base(RepositoryKind::Version, "new") + ".cag"));
    EXPECT_TRUE(fileExists(base(RepositoryKind::Version, "old") + ".cir"));
}

TEST_F(RepositoryCommandsTest, RenameOfAMissingStoreFailsWithoutCreatingAnything)
{
    // A store with no files cannot be renamed, and no data file appears under the new name.
    EXPECT_EQ(RepositoryCommands::rename(db.path(), RepositoryKind::Version, "ghost", "new"),
              RepositoryResult::RenameFailed);
    EXPECT_FALSE(fileExists(base(RepositoryKind::Version, "new") + ".cag"));
    // An empty new name is reported as NameEmpty, even for a store that does not exist.
    EXPECT_EQ(RepositoryCommands::rename(db.path(), RepositoryKind::Version, "ghost", ""), RepositoryResult::NameEmpty);
}

TEST_F(RepositoryCommandsTest, DeleteRemovesTheStoreListAndLock)
{
    makeStore(RepositoryKind::Baseline, "gone", "v");
    ASSERT_TRUE(writeFileBytes(baseline_list_path(db.path(), "gone"), "a\r\n"));
    ASSERT_TRUE(writeFileBytes(baseline_lock_path(db.path(), "gone"), ""));
    // The list lock file is made as well, and remove must delete it too.
    ASSERT_TRUE(writeFileBytes(baseline_list_lock_path(db.path(), "gone"), ""));
    makeStore(RepositoryKind::Baseline, "kept", "w");
    const std::string kept = storeBytes(RepositoryKind::Baseline, "kept");

    // Remove deletes the index, data, list, lock and list-lock files of "gone". The bytes of
    // "kept" stay the same.
    EXPECT_EQ(RepositoryCommands::remove(db.path(), RepositoryKind::Baseline, "gone"), RepositoryResult::Ok);
    for (const char* ext : {".cir", ".cag", ".list", ".lock", ".list.lck"})
        EXPECT_FALSE(fileExists(base(RepositoryKind::Baseline, "gone") + ext)) << ext;
    EXPECT_EQ(storeBytes(RepositoryKind::Baseline, "kept"), kept);
    // Files already gone are no error.
    EXPECT_EQ(RepositoryCommands::remove(db.path(), RepositoryKind::Baseline, "gone"), RepositoryResult::Ok);
}

TEST_F(RepositoryCommandsTest, DeleteRefusesANameThatLeavesTheFolder)
{
    TempDir outside;
    ASSERT_TRUE(writeFileBytes(outside.file("victim.cir"), "x"));
    // The name climbs out of `db` and into the other temporary folder by its last path part. It
    // reaches victim.cir when both folders share a parent.
    const std::string escape = "../" + outside.path().substr(outside.path().find_last_of('/') + 1) + "/victim";
    // Such a name is refused as DeleteFailed, and the file outside stays.
    EXPECT_EQ(RepositoryCommands::remove(db.path(), RepositoryKind::Version, escape), RepositoryResult::DeleteFailed);
    EXPECT_TRUE(fileExists(outside.file("victim.cir")));
}

TEST_F(RepositoryCommandsTest, RenameAndDeleteRecheckRootDefaultAndLock)
{
    // Only a lock file is made. checkChangeable looks at the lock without a store existing.
    ASSERT_TRUE(writeFileBytes(baseline_lock_path(db.path(), "frozen"), ""));
    // IsRoot comes only from the flag, not the name: "Repository" passes when isRoot is false.
    // "default" is refused for both kinds only while defaultDatabase is true. A lock refuses only
    // the Baseline kind.
    const struct {
        RepositoryKind kind;
        std::string name;
        bool isRoot;
        bool defaultDatabase;
        RepositoryResult result;
    } cases[] = {
        {RepositoryKind::Version, "Repository", true, true, RepositoryResult::IsRoot},
        {RepositoryKind::Version, "Repository", false, true, RepositoryResult::Ok},
        {RepositoryKind::Version, "default", false, true, RepositoryResult::IsDefault},
        {RepositoryKind::Baseline, "default", false, true, RepositoryResult::IsDefault},
        {RepositoryKind::Version, "default", false, false, RepositoryResult::Ok},
        {RepositoryKind::Baseline, "frozen", false, false, RepositoryResult::Locked},
        {RepositoryKind::Version, "frozen", false, false, RepositoryResult::Ok},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RepositoryCommands::checkChangeable(db.path(), c.kind, c.name, c.isRoot, c.defaultDatabase), c.result)
            << c.name;
}

TEST(RepositoryMessages, TextsOfTheBoxes)
{
    // The captions and texts are compared byte for byte, so any change in wording or punctuation
    // fails here. IsRoot gives an empty caption and an empty text.
    const struct {
        RepositoryResult result;
        bool renaming;
        const char* caption;
        const char* text;
    } cases[] = {
        {RepositoryResult::NameEmpty, false, "ERROR", "A repository name must be gaven!"},
        {RepositoryResult::NameTooLong, false, "ERROR",
         "The length of repository name can't be larger than 100 characters!"},
        {RepositoryResult::AlreadyExists, false, "ERROR!", "Repository docs already exist,please change another name!"},
        {RepositoryResult::RenameFailed, true, "ERROR!", "rename fail!"},
        {RepositoryResult::IsDefault, false, "ERROR!", "Can not delete \"default\" repository!"},
        {RepositoryResult::IsRoot, false, "", ""},
    };
    for (const auto& c : cases) {
        // The name passed in, "docs", is written into the texts that name a repository. `renaming`
        // selects the rename wording.
        const RepositoryMessage m = repository_message(c.result, "docs", c.renaming);
        EXPECT_EQ(m.caption, c.caption);
        EXPECT_EQ(m.text, c.text);
    }
    // The delete question also puts the repository name into its text.
    const RepositoryMessage question = delete_repository_question("docs");
    EXPECT_EQ(question.caption, "WARNING!");
    EXPECT_EQ(question.text,
              "Do you sure delete docs repository? if you do, the files in this repository will be deleted too!");
}
