// Baseline lists and lock markers: the CR CR LF form, exact stems and the lock's life.
#include "BaselineFiles.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

// SetUp creates the baseline folder in a fresh temporary folder and ignores mkdir's result. list()
// is the path of the "Plans" list.
class BaselineFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ::mkdir(baseline_folder(db()).c_str(), 0777); }
    std::string db() const { return dir.path(); }
    std::string list() const { return baseline_list_path(db(), "Plans"); }
    TempDir dir;
};

}  // namespace

TEST(BaselinePaths, StemsAndNames)
{
    // Paths are built as DB/baseline/NAME plus ".list" or ".lock"; a trailing slash on DB is not
    // doubled.
    EXPECT_EQ(baseline_list_path("/d", "R"), "/d/baseline/R.list");
    EXPECT_EQ(baseline_lock_path("/d/", "R"), "/d/baseline/R.lock");
    struct Case {
        const char* name;
        const char* stem;
    } cases[] = {{"report.doc", "report"}, {"report", "report"}, {"a.b.c", "a.b"},
                 {".doc", ""},             {"/x/y.z/report.doc", "report"}, {"/x/y.z/plain", "plain"}};
    for (const Case& c : cases)
        EXPECT_EQ(file_stem(c.name), c.stem) << c.name;
}

// A stem is written with CR CR LF and only once. A second name with the same stem returns kListed
// and writes nothing. An empty stem or a line break in the name returns -3, and a missing folder
// returns -1.
TEST_F(BaselineFilesTest, AppendWritesStemWithCrCrLfOnce)
{
    ASSERT_EQ(AppendToBaselineList(list(), "report.doc"), 0);
    EXPECT_EQ(readFileBytes(list()), "report\r\r\n");
    EXPECT_EQ(AppendToBaselineList(list(), "report.txt"), kListed);
    EXPECT_EQ(readFileBytes(list()), "report\r\r\n");
    ASSERT_EQ(AppendToBaselineList(list(), "README"), 0);
    EXPECT_EQ(readFileBytes(list()), "report\r\r\nREADME\r\r\n");
    EXPECT_EQ(AppendToBaselineList(list(), ".doc"), -3);
    EXPECT_EQ(AppendToBaselineList(list(), "a\nb.doc"), -3);
    // read_baseline_list gives the stems without their line ends.
    EXPECT_EQ(read_baseline_list(list()), (std::vector<std::string>{"report", "README"}));
    EXPECT_EQ(AppendToBaselineList(dir.file("nofolder/baseline/X.list"), "a.doc"), -1);
}

TEST_F(BaselineFilesTest, AdmissionIsByExactStem)
{
    // Lines ending in CR CR LF, CR LF, LF or nothing all count. Matching is exact and
    // case-sensitive on the stem, so "report.doc.bak", whose stem is "report.doc", is not
    // admitted.
    ASSERT_TRUE(writeFileBytes(list(), "report\r\r\nreports\r\nplan\nmemo"));
    struct Case {
        const char* file;
        int expected;
    } cases[] = {
        {"report.doc", kListed}, {"report.txt", kListed}, {"report", kListed}, {"reports.doc", kListed},
        {"plan.xls", kListed},   {"memo.txt", kListed},   {"rep.doc", 0},      {"report2.doc", 0},
        {"Report.doc", 0},       {".doc", 0},             {"", 0},             {"report.doc.bak", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFileInBaselineList(db(), "Plans", c.file), c.expected) << c.file;

    // A listed "reports" does not admit the stem "report".
    ASSERT_TRUE(writeFileBytes(list(), "reports\r\r\n"));
    EXPECT_EQ(IsFileInBaselineList(db(), "Plans", "report.doc"), 0);
}

TEST_F(BaselineFilesTest, MissingListAdmitsNothingAndUnopenableListRefuses)
{
    // A missing list admits nothing and is created empty.
    EXPECT_EQ(IsFileInBaselineList(db(), "New", "a.doc"), 0);
    EXPECT_TRUE(fileExists(baseline_list_path(db(), "New")));
    EXPECT_EQ(readFileBytes(baseline_list_path(db(), "New")), "");

    // A missing database folder, an empty database path, or a repository name that is empty, "."
    // or ".." or contains a slash gives -1.
    EXPECT_EQ(IsFileInBaselineList(dir.file("nodb"), "New", "a.doc"), -1);
    for (const char* bad : {"", ".", "..", "a/b"})
        EXPECT_EQ(IsFileInBaselineList(db(), bad, "a.doc"), -1) << bad;
    EXPECT_EQ(IsFileInBaselineList("", "New", "a.doc"), -1);
}

TEST_F(BaselineFilesTest, RemoveDropsOnlyTheExactStem)
{
    // The lines that stay keep their own line ends byte for byte.
    const std::string kept = "reports\r\r\nmyreport\r\nplan\n";
    ASSERT_TRUE(writeFileBytes(list(), "report\r\r\n" + kept));
    ASSERT_TRUE(writeFileBytes(list() + ".tmp", "stale\r\r\n"));
    // The second argument is a stem. A stem not in the list leaves the file as it was and still
    // returns 0.
    EXPECT_EQ(RemoveFromBaselineList(list(), "nothing"), 0);
    EXPECT_EQ(readFileBytes(list()), "report\r\r\n" + kept);
    EXPECT_EQ(RemoveFromBaselineList(list(), "report"), 0);
    EXPECT_EQ(readFileBytes(list()), kept);
    // After the removals, the stale file beside the list that the test wrote is gone.
    EXPECT_FALSE(fileExists(list() + ".tmp"));
    EXPECT_EQ(RemoveFromBaselineList(dir.file("nofolder/X.list"), "report"), -1);
}

// A lock is an empty marker file. Locking twice, or unlocking when not locked, still returns 0.
// Repository names are case-sensitive, so "plans" is not locked.
TEST_F(BaselineFilesTest, LockMarkerLife)
{
    EXPECT_EQ(IsBaselineLocked(db(), "Plans"), 0);
    EXPECT_EQ(LockBaseline(db(), "Plans"), 0);
    EXPECT_EQ(LockBaseline(db(), "Plans"), 0);
    EXPECT_EQ(readFileBytes(baseline_lock_path(db(), "Plans")), "");
    EXPECT_EQ(IsBaselineLocked(db(), "Plans"), 1);
    EXPECT_EQ(IsBaselineLocked(db(), "plans"), 0);
    EXPECT_EQ(UnlockBaseline(db(), "Plans"), 0);
    EXPECT_EQ(IsBaselineLocked(db(), "Plans"), 0);
    EXPECT_EQ(UnlockBaseline(db(), "Plans"), 0);
    EXPECT_FALSE(fileExists(baseline_lock_path(db(), "Plans")));

    // A name that would leave the baseline folder is refused with EINVAL, and no marker appears
    // outside it.
    EXPECT_NE(LockBaseline(dir.file("nodb"), "Plans"), 0);
    EXPECT_EQ(LockBaseline(db(), "../escape"), EINVAL);
    EXPECT_FALSE(fileExists(dir.file("escape.lock")));
}
