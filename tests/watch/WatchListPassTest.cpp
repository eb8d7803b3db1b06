// The watch-list pass: the cursor sequences, the time comparison, odd lines and the pass on a real home.
#include "WatchListPass.h"
#include "FileSizeLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Five listed documents d1..d5, stored at time 100; the modified ones have time 200 now.
std::vector<std::string> five_lines()
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 5; ++i)
        lines.push_back("/docs/d" + std::to_string(i) + ".doc|100");
    return lines;
}

FileTimeLookup times_with_modified(std::set<int> modified)
{
    return [modified](const std::string& path) -> std::optional<int64_t> {
        for (int i = 1; i <= 5; ++i) {
            if (path == "/docs/d" + std::to_string(i) + ".doc")
                return modified.count(i) ? 200 : 100;
        }
        return std::nullopt;
    };
}

struct Sequence {
    const char* name;
    std::set<int> modified;
    std::vector<int> reported;   // line reported by each pass, 0 for none
    std::vector<int32_t> cursors;
};

// Sequences print as their name, so test names stay readable and stable.
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

class WatchPassSequence : public ::testing::TestWithParam<Sequence> {};

}  // namespace

TEST_P(WatchPassSequence, PassesReportAndMoveTheCursor)
{
    const Sequence& s = GetParam();
    const std::vector<std::string> lines = five_lines();
    const FileTimeLookup times = times_with_modified(s.modified);
    int32_t cursor = 0;
    for (size_t pass = 0; pass < s.reported.size(); ++pass) {
        const WatchPassResult r = watch_pass(lines, times, cursor);
        const std::string expected =
            s.reported[pass] ? "/docs/d" + std::to_string(s.reported[pass]) + ".doc" : std::string("(none)");
        EXPECT_EQ(r.notice.value_or("(none)"), expected) << "pass " << pass + 1;
        EXPECT_EQ(r.cursor, s.cursors[pass]) << "pass " << pass + 1;
        cursor = r.cursor;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, WatchPassSequence,
    ::testing::Values(
        Sequence{"OnlyLine3", {3}, {3, 3, 3, 0, 3, 3}, {1, 2, 3, 0, 1, 2}},
        Sequence{"Lines2And4", {2, 4}, {2, 2, 4, 4, 0, 2}, {1, 2, 3, 4, 0, 1}},
        Sequence{"LastLine", {5}, {5, 5, 5, 5, 5, 0}, {1, 2, 3, 4, 5, 0}},
        Sequence{"NoneModified", {}, {0, 0}, {0, 0}},
        Sequence{"AllModified", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 0, 1}, {1, 2, 3, 4, 5, 0, 1}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

TEST(WatchPass, OnlyALaterTimeCountsAsModified)
{
    struct Case {
        const char* line;
        int64_t fileTime;
        bool modified;
    } cases[] = {
        {"/a|1000", 1000, false},              // equal
        {"/a|1000", 999, false},               // an older copy restored
        {"/a|1000", 1001, true},
        {"/a|-2147483648", 1000, true},        // the low 32 bits of a time after 2038 read negative
        {"/a|5000000000", 5000000001, true},   // stored times are read as 64-bit
        {"/a|5000000000", 4999999999, false},
        {"/a|5000000000", 5000000000, false},
        {"/a|+7", 8, true},
        {"/a| 7", 8, true},
    };
    for (const Case& c : cases) {
        const FileTimeLookup time = [&](const std::string& path) -> std::optional<int64_t> {
            if (path == "/a")
                return c.fileTime;
            return std::nullopt;
        };
        const WatchPassResult r = watch_pass({c.line}, time, 0);
        EXPECT_EQ(r.notice.has_value(), c.modified) << c.line << " at " << c.fileTime;
        EXPECT_EQ(r.cursor, c.modified ? 1 : 0) << c.line;
    }
}

TEST(WatchPass, OddLinesAreNotModifiedButStillCountForTheCursor)
{
    // Every document is much newer than any stored time; only the well-formed last line reports.
    const std::vector<std::string> lines = {
        "/no-bar", "", "/no-number|", "/letters|abc", "|5", "/gone.doc|1", "/m.doc|10",
    };
    const FileTimeLookup time = [](const std::string& path) -> std::optional<int64_t> {
        if (path == "/gone.doc" || path.empty())
            return std::nullopt;   // deleted, or no path at all
        return 1000000;
    };
    int32_t cursor = 0;
    for (int pass = 1; pass <= 7; ++pass) {
        const WatchPassResult r = watch_pass(lines, time, cursor);
        ASSERT_EQ(r.notice.value_or("(none)"), "/m.doc") << "pass " << pass;
        EXPECT_EQ(r.cursor, pass);
        cursor = r.cursor;
    }
    const WatchPassResult end = watch_pass(lines, time, cursor);
    EXPECT_FALSE(end.notice);
    EXPECT_EQ(end.cursor, 0);
}

TEST(WatchPass, AnEmptyListResetsTheCursor)
{
    const WatchPassResult r = watch_pass({}, [](const std::string&) { return std::optional<int64_t>(1); }, 3);
    EXPECT_FALSE(r.notice);
    EXPECT_EQ(r.cursor, 0);
}

namespace {

void set_mtime(const std::string& path, int64_t seconds)
{
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class WatchListPassOnHome : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::mkdir(dir.file("conf").c_str(), 0777), 0); }
    std::string list() const { return dir.file("conf/watch.list"); }
    std::string copy() const { return dir.file("conf/watch.list.copy"); }
    std::string doc(const std::string& name, int64_t mtime)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeFileBytes(path, "text"));
        set_mtime(path, mtime);
        return path;
    }
    TempDir dir;
    Home home{dir.path()};
};

}  // namespace

TEST_F(WatchListPassOnHome, ReportsANewerDocumentFromAFreshCopy)
{
    const std::string a = doc("a.doc", 1000);
    const std::string b = doc("b.doc", 2000);
    const std::string bytes = a + "|1000\r\n" + b + "|1500\r\n";
    ASSERT_TRUE(writeFileBytes(list(), bytes));
    ASSERT_TRUE(writeFileBytes(copy(), "stale|0\r\n"));

    WatchPassResult r = run_watch_list_pass(home, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.notice.value_or("(none)"), b);
    EXPECT_EQ(r.cursor, 1);
    EXPECT_EQ(readFileBytes(copy()), bytes);
    EXPECT_EQ(readFileBytes(list()), bytes);

    // Checked in meanwhile: the line now holds the document's time.
    ASSERT_TRUE(writeFileBytes(list(), a + "|1000\r\n" + b + "|2000\r\n"));
    r = run_watch_list_pass(home, r.cursor);
    EXPECT_FALSE(r.notice);
    EXPECT_EQ(r.cursor, 0);
}

// The copy holds what the list holds: a list the user keeps private is not shown to others
// through its copy, whatever the umask lets a new file have.
TEST_F(WatchListPassOnHome, TheCopyOfAPrivateListIsPrivate)
{
    ASSERT_TRUE(writeFileBytes(list(), doc("secret plans.doc", 1000) + "|1000\r\n"));
    ASSERT_EQ(::chmod(list().c_str(), 0600), 0);
    const mode_t umask = ::umask(022);
    const WatchPassResult r = run_watch_list_pass(home, 0);
    ::umask(umask);
    EXPECT_EQ(r.status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(copy().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << (st.st_mode & 0777);
}

TEST_F(WatchListPassOnHome, MissingListLeavesTheCursorAndAnEmptyListResetsIt)
{
    ASSERT_TRUE(writeFileBytes(copy(), "/old|0\r\n"));
    WatchPassResult r = run_watch_list_pass(home, 4);
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(r.notice);
    EXPECT_EQ(r.cursor, 4);
    EXPECT_FALSE(fileExists(copy()));   // an old copy is never read again

    ASSERT_TRUE(writeFileBytes(list(), ""));
    r = run_watch_list_pass(home, 4);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.notice);
    EXPECT_EQ(r.cursor, 0);
}

// A copy that cannot be made whole says nothing of the list: that pass reports nothing and keeps
// the cursor, instead of taking a half-written copy for a list that ends early, and the next pass,
// once the copy can be made, goes on where it was. Whatever else bears the copy's name is left alone.
TEST_F(WatchListPassOnHome, APassWhoseCopyCannotBeMadeIsSkipped)
{
    const std::string a = doc("a.doc", 2000);
    const std::string b = doc("b.doc", 2000);
    const std::string bytes = a + "|1000\r\n" + b + "|1000\r\n";
    ASSERT_TRUE(writeFileBytes(list(), bytes));
    const std::string target = dir.file("target");
    struct Case {
        const char* what;
        std::function<std::shared_ptr<void>()> obstruct;   // in the way while the result is held
        int error;
        std::string left;   // what lies at the copy's name after the pass
    } cases[] = {
        {"a disk that is full", [] { return std::make_shared<FileSizeLimit>(0); }, EFBIG, "(none)"},
        {"a folder of that name",
         [&] {
             ::unlink(copy().c_str());   // the copy of the pass before
             EXPECT_EQ(::mkdir(copy().c_str(), 0777), 0);
             return std::shared_ptr<void>(nullptr, [&](void*) { ::rmdir(copy().c_str()); });
         },
         EEXIST, "(folder)"},
        {"a link of that name",
         [&] {
             EXPECT_TRUE(writeFileBytes(target, "kept"));
             ::unlink(copy().c_str());
             EXPECT_EQ(::symlink(target.c_str(), copy().c_str()), 0);
             return std::shared_ptr<void>(nullptr, [&](void*) { ::unlink(copy().c_str()); });
         },
         EEXIST, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            const std::shared_ptr<void> inTheWay = c.obstruct();
            const WatchPassResult r = run_watch_list_pass(home, 1);
            EXPECT_EQ(r.status, c.error);
            EXPECT_FALSE(r.notice);
            EXPECT_EQ(r.cursor, 1);
            struct stat st;
            const std::string left = ::lstat(copy().c_str(), &st) != 0 ? "(none)"
                                     : S_ISDIR(st.st_mode)              ? "(folder)"
                                                                        : readFileBytes(copy());
            EXPECT_EQ(left, c.left);
        }
        const WatchPassResult r = run_watch_list_pass(home, 1);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.notice.value_or("(none)"), b);
        EXPECT_EQ(r.cursor, 2);
    }
    EXPECT_EQ(readFileBytes(target), "kept");
}

TEST_F(WatchListPassOnHome, OnlyRegularFilesAreLookedAt)
{
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);   // opening it would block the pass
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0777), 0);
    const std::string m = doc("m.doc", 50);
    ASSERT_TRUE(writeFileBytes(list(), dir.file("fifo") + "|-5\n" + dir.file("folder") + "|-5\n" +
                                           dir.file("deleted.doc") + "|-5\n" + m + "|10\n"));
    const WatchPassResult r = run_watch_list_pass(home, 0);
    EXPECT_EQ(r.notice.value_or("(none)"), m);
    EXPECT_EQ(regular_file_mtime(dir.file("fifo")), std::nullopt);
    EXPECT_EQ(regular_file_mtime(m), std::optional<int64_t>(50));
}

TEST_F(WatchListPassOnHome, AHomeThatIsNotSetStartsNothing)
{
    const WatchPassResult r = run_watch_list_pass(Home(), 2);
    EXPECT_FALSE(r.notice);
    EXPECT_EQ(r.cursor, 2);
    EXPECT_NE(r.status, 0);
}
