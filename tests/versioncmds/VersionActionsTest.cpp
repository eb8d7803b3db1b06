// Tests of deleting, writing out and listing versions of the open repository.
#include "VersionActions.h"

#include "BaselineFiles.h"
#include "RecordRefresh.h"
#include "RepositoryHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Each test gets a fresh RepositoryHome. add appends straight through the store, so no check-in
// rule applies, then fetches the records again. That way repo.records holds every version in
// append order, which the tests index as records[0], records[1] and so on.
class VersionActionsTest : public ::testing::Test {
protected:
    // Appends a version through the open store and fetches the records again.
    int32_t add(const std::string& name, const std::string& bytes, const std::string& memo = "")
    {
        OpenRepository& repo = h.repository();
        dbm_record out;
        int32_t revision = 1;
        EXPECT_EQ(repo.store->appendrecord(bytes.data(), static_cast<int64_t>(bytes.size()), name.c_str(),
                                           memo.c_str(), &out, revision),
                  DBM_OK);
        EXPECT_EQ(refetch_records(repo), DBM_OK);
        return out.id;
    }

    // Keeps only the ids, in the order given, so whole sequences can be compared at once.
    static std::vector<int32_t> ids(const std::vector<dbm_entry>& records)
    {
        std::vector<int32_t> out;
        for (const dbm_entry& r : records)
            out.push_back(r.id);
        return out;
    }

    RepositoryHome h;
};

}  // namespace

// The chosen path keeps its own form when it holds a dot anywhere; otherwise it takes the stored
// name's last extension. So /out/copy with a.tar.gz becomes /out/copy.gz, and a stored name
// without a dot adds nothing.
TEST(VersionActionsPath, ExtensionRule)
{
    struct Case {
        const char* chosen;
        const char* stored;
        const char* expected;
    } cases[] = {
        {"/out/copy", "report.doc", "/out/copy.doc"},
        {"/out/copy.txt", "report.doc", "/out/copy.txt"},
        {"/out.d/copy", "report.doc", "/out.d/copy"},   // a dot anywhere in the path counts
        {"/out/copy", "README", "/out/copy"},
        {"/out/copy", "a.tar.gz", "/out/copy.gz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionActions::checkoutPath(c.chosen, c.stored), c.expected) << c.chosen << " " << c.stored;
}

// records[0] is the first append, old, and records[1] the second. Each write replaces the whole
// earlier content: the longer text already in the file does not survive past the three bytes of
// old.
TEST_F(VersionActionsTest, WritesTheVersionAndReplacesAnExistingTarget)
{
    h.open("docs");
    add("a.txt", "old");
    add("a.txt", "newer bytes");
    const std::string target = h.doc("copy.txt");
    ASSERT_TRUE(writeFileBytes(target, "something else entirely"));

    EXPECT_EQ(VersionActions::writeVersion(h.repository(), h.repository().records[0], target), VersionStatus::Ok);
    EXPECT_EQ(readFileBytes(target), "old");
    EXPECT_EQ(VersionActions::writeVersion(h.repository(), h.repository().records[1], target), VersionStatus::Ok);
    EXPECT_EQ(readFileBytes(target), "newer bytes");
}

// Two targets that cannot be written: one under a folder that does not exist, and one that is
// itself a folder.
TEST_F(VersionActionsTest, FailedWriteLeavesTheTargetAsItWas)
{
    h.open("docs");
    add("a.txt", "abc");
    const dbm_entry version = h.repository().records[0];

    EXPECT_EQ(VersionActions::writeVersion(h.repository(), version, h.doc("no-such-folder/copy.txt")),
              VersionStatus::WriteFailed);
    // A folder cannot be replaced by a file: it stays, with its content.
    const std::string folder = h.doc("taken");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_TRUE(writeFileBytes(folder + "/inside", "kept"));
    EXPECT_EQ(VersionActions::writeVersion(h.repository(), version, folder), VersionStatus::WriteFailed);
    EXPECT_EQ(readFileBytes(folder + "/inside"), "kept");
    EXPECT_EQ(VersionActions::message(VersionStatus::WriteFailed, folder, "docs"),
              "The version cannot be written to " + folder + "!");
}

// Both files of the store, the .cir and .cag beside basePath, are refused as targets. Their bytes
// are compared before and after, and both versions are still stored.
TEST_F(VersionActionsTest, NeverWritesOverAFileOfTheOpenStore)
{
    h.open("docs");
    add("a.txt", "abc");
    add("b.txt", "defg");
    const std::string base = h.repository().basePath();
    const std::string index = readFileBytes(base + ".cir");
    const std::string data = readFileBytes(base + ".cag");

    for (const std::string& target : {base + ".cir", base + ".cag"})
        EXPECT_EQ(VersionActions::writeVersion(h.repository(), h.repository().records[0], target),
                  VersionStatus::TargetIsStoreFile)
            << target;
    EXPECT_EQ(readFileBytes(base + ".cir"), index);
    EXPECT_EQ(readFileBytes(base + ".cag"), data);
    EXPECT_EQ(h.stored().size(), 2u);
}

// After the only version is deleted, the next append gets first + 1, so the id is not handed out
// again. An id that is not there, 999, reports NoVersion and leaves the new version alone.
TEST_F(VersionActionsTest, DeleteMarksTheVersionAndTheIdIsNotReused)
{
    h.open("docs");
    const int32_t first = add("a.txt", "abc");
    EXPECT_EQ(VersionActions::deleteVersion(h.repository(), first), VersionStatus::Ok);
    EXPECT_TRUE(h.repository().records.empty());
    EXPECT_TRUE(h.stored().empty());

    const int32_t second = add("a.txt", "abc");
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(VersionActions::deleteVersion(h.repository(), 999), VersionStatus::NoVersion);
    EXPECT_EQ(ids(h.repository().records), std::vector<int32_t>{second});
}

// The lock is taken on the data folder by name after the version was added. The delete is then
// refused, and both the store and the fetched records keep their one version.
TEST_F(VersionActionsTest, DeleteInALockedBaselineIsRefused)
{
    h.open("release", RepositoryKind::Baseline);
    const int32_t id = add("design.doc", "s");
    ASSERT_EQ(LockBaseline(h.data(), "release"), 0);
    EXPECT_EQ(VersionActions::deleteVersion(h.repository(), id), VersionStatus::BaselineLocked);
    EXPECT_EQ(h.stored().size(), 1u);
    EXPECT_EQ(h.repository().records.size(), 1u);
    EXPECT_EQ(VersionActions::message(VersionStatus::BaselineLocked, "", "release"),
              "The baseline repository release has been locked!");
}

TEST_F(VersionActionsTest, DeleteQuestionText)
{
    // The question is compared byte for byte, trailing space included.
    EXPECT_EQ(VersionActions::deleteQuestion("a.txt", "docs"), "Do you sure delete a.txt in repository docs? ");
}

// Names match exactly and case counts, so A.txt and b.txt are left out. The matches come back in
// reverse append order (seven, four, one), and an unknown name gives an empty list.
TEST_F(VersionActionsTest, NewestFirstTakesOnlyTheExactName)
{
    h.open("docs");
    const int32_t one = add("a.txt", "1");
    add("b.txt", "x");
    const int32_t four = add("a.txt", "4");
    add("A.txt", "x");
    const int32_t seven = add("a.txt", "7");
    EXPECT_EQ(ids(VersionActions::versionsNewestFirst(h.repository().records, "a.txt")),
              (std::vector<int32_t>{seven, four, one}));
    EXPECT_TRUE(VersionActions::versionsNewestFirst(h.repository().records, "c.txt").empty());
}

// The expected layout is the name, a rule of 52 dashes, then for each version its id, check-in
// time, size in bytes, a memo line and the memo as stored, followed by a blank line. Lines end in
// \r\n, while newlines inside a memo stay \n. The first and fourth appends have ids 1 and 4. An
// unknown name still gets its name and both rules.
TEST_F(VersionActionsTest, ChangeLogTextForTwoVersions)
{
    h.open("docs");
    add("a.txt", "12345", "first line\nsecond line");
    add("b.txt", "x", "other file");
    add("A.txt", "x", "other case");
    add("a.txt", "", "");
    const std::vector<dbm_entry>& r = h.repository().records;
    const std::string rule(52, '-');

    const std::string expected = "a.txt\r\n" + rule + "\r\n" +
                                 "id:1\r\ncheck in time:" + r[0].check_in_time + "\r\nsize(bytes):5\r\nmemo:\r\n" +
                                 "first line\nsecond line\r\n\r\n" +
                                 "id:4\r\ncheck in time:" + r[3].check_in_time + "\r\nsize(bytes):0\r\nmemo:\r\n" +
                                 "\r\n\r\n" + rule + "\r\n";
    EXPECT_EQ(VersionActions::changeLogText(h.repository(), "a.txt"), expected);
    EXPECT_EQ(VersionActions::changeLogText(h.repository(), "none.txt"), "none.txt\r\n" + rule + "\r\n" + rule + "\r\n");
}

// Closing the store makes both commands report StoreNotOpen. The records fetched earlier stay as
// they were, and no target file is made.
TEST_F(VersionActionsTest, ClosedStoreIsReported)
{
    h.open("docs");
    add("a.txt", "abc");
    const dbm_entry version = h.repository().records[0];
    h.repository().store->close();
    EXPECT_EQ(VersionActions::writeVersion(h.repository(), version, h.doc("x")), VersionStatus::StoreNotOpen);
    EXPECT_EQ(VersionActions::deleteVersion(h.repository(), version.id), VersionStatus::StoreNotOpen);
    EXPECT_EQ(h.repository().records.size(), 1u);
    EXPECT_FALSE(fileExists(h.doc("x")));
}
