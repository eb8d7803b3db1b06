// watch.list: adding, exact removal, 64-bit times, the modified test and the refresh after a check-in.
#include "WatchList.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets both the access and the modification time of path to whole seconds, so a later stat of the
// file gives back exactly the number the watch list is expected to store.
void set_mtime(const std::string& path, int64_t seconds)
{
    // Entry 0 is the access time and entry 1 the modification time; the nanoseconds are 0, so the
    // file's time is exactly the given whole second.
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Each test gets a fresh TempDir, and list() names a watch.list inside it that does not exist
// until a call creates it.
class WatchListTest : public ::testing::Test {
protected:
    std::string list() const { return dir.file("watch.list"); }
    // Writes the single byte "x" and then sets the time, default 1000, which is why many expected
    // lines end in "|1000\r\n".
    std::string make(const std::string& name, int64_t mtime = 1000)
    {
        std::string path = dir.file(name);
        EXPECT_TRUE(writeFileBytes(path, "x"));
        set_mtime(path, mtime);
        return path;
    }
    TempDir dir;
};

}  // namespace

// A line is the path, "|", the time in decimal seconds and CRLF. A second add of the same path
// returns Listed and leaves the file byte for byte as it was.
TEST_F(WatchListTest, AddWritesPathAndTimeOnce)
{
    const std::string doc = make("a.doc", 1234567890);
    ASSERT_EQ(add_to_watch_list(list(), doc), WatchListAdd::Added);
    const std::string one = doc + "|1234567890\r\n";
    EXPECT_EQ(readFileBytes(list()), one);

    EXPECT_EQ(add_to_watch_list(list(), doc), WatchListAdd::Listed);
    EXPECT_EQ(readFileBytes(list()), one);

    // "A.doc" differs from "a.doc" only in case, yet it is added as a separate line after the
    // first, so paths are compared case-sensitively.
    const std::string upper = make("A.doc", 5);
    ASSERT_EQ(add_to_watch_list(list(), upper), WatchListAdd::Added);
    EXPECT_EQ(readFileBytes(list()), one + upper + "|5\r\n");
}

// Anything that is not an openable regular file gives Unavailable. A name holding "|", LF or CR
// gives BadPath, since it would break the path|time line format. No case may create the list.
TEST_F(WatchListTest, AddRefusesWhatCannotBeALine)
{
    ::mkdir(dir.file("folder").c_str(), 0777);
    // The FIFO must really exist, or the fifo case would only repeat the missing-file case.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        WatchListAdd expected;
    } cases[] = {
        {dir.file("missing.doc"), WatchListAdd::Unavailable},
        {dir.file("folder"), WatchListAdd::Unavailable},
        {dir.file("fifo"), WatchListAdd::Unavailable},   // opening it would hang
        {"", WatchListAdd::Unavailable},
        {make("bar|name.doc"), WatchListAdd::BadPath},
        {make("line\nend.doc"), WatchListAdd::BadPath},
        {make("carriage\rreturn.doc"), WatchListAdd::BadPath},
    };
    // The streamed path names the failing case in gtest's output.
    for (const Case& c : cases)
        EXPECT_EQ(add_to_watch_list(list(), c.path), c.expected) << c.path;
    EXPECT_FALSE(fileExists(list()));
}

// Mode 0200 lets the owner write but not read. The adds run through run_unprivileged because root
// ignores permission bits, and the 0777 folder lets that caller create the list.
TEST_F(WatchListTest, AddRefusesAFileThatDoesNotOpenForReading)
{
    const std::string secret = make("secret.doc");
    const std::string open = make("open.doc");
    ASSERT_EQ(::chmod(secret.c_str(), 0200), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    // The lambda reports a failure as text rather than as an EXPECT; an empty string means both
    // checks passed.
    const std::string problems = run_unprivileged([&]() -> std::string {
        if (add_to_watch_list(list(), secret) != WatchListAdd::Unavailable)
            return "the unreadable file was added";
        if (add_to_watch_list(list(), open) != WatchListAdd::Added)
            return "the readable file was not added";
        return {};
    });
    EXPECT_EQ(problems, "");
    // Only the readable file reached the list, with make's default time.
    EXPECT_EQ(readFileBytes(list()), open + "|1000\r\n");
}

// Removal matches the whole path only. The prefix "x", the longer "x.docx" and a file under the
// folder "x.doc.d" all survive. A stale .tmp file placed beforehand must not be merged in and must
// be gone afterwards.
TEST_F(WatchListTest, RemoveDropsOnlyTheExactPath)
{
    const std::string doc = make("x.doc");
    const std::string docx = make("x.docx");
    ::mkdir(dir.file("x.doc.d").c_str(), 0777);
    const std::string inside = make("x.doc.d/inner.txt");
    for (const std::string& p : {doc, docx, inside})
        ASSERT_EQ(add_to_watch_list(list(), p), WatchListAdd::Added);
    ASSERT_TRUE(writeFileBytes(list() + ".tmp", "/stale|1\r\n"));
    const std::string before = readFileBytes(list());

    // Both removals return 0 here, so the return value alone does not tell whether a line was
    // dropped; the file content does.
    EXPECT_EQ(remove_from_watch_list(list(), dir.file("x")), 0);   // a mere prefix removes nothing
    EXPECT_EQ(readFileBytes(list()), before);

    EXPECT_EQ(remove_from_watch_list(list(), doc), 0);
    // The remaining lines keep their order and their bytes.
    EXPECT_EQ(readFileBytes(list()), docx + "|1000\r\n" + inside + "|1000\r\n");
    EXPECT_FALSE(fileExists(list() + ".tmp"));   // the stale work file was not merged either
}

// A time beyond the 32-bit signed range must be written as the full decimal number and read back
// as the same int64_t. watch_entry_modified compares it with the file's current time, so one
// second later counts as modified.
TEST_F(WatchListTest, TimesAfter2038AreKeptWhole)
{
    const int64_t late = 4102444800;   // 2100-01-01
    const std::string doc = make("late.doc", late);
    ASSERT_EQ(add_to_watch_list(list(), doc), WatchListAdd::Added);
    EXPECT_EQ(readFileBytes(list()), doc + "|4102444800\r\n");
    auto entries = read_watch_list(list());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].time, late);
    // The file's time still equals the stored time, so the entry is not modified.
    EXPECT_FALSE(watch_entry_modified(entries[0]));
    set_mtime(doc, late + 1);
    EXPECT_TRUE(watch_entry_modified(entries[0]));
}

// The reader accepts LF, CRLF and CR CR LF endings and a last line without an ending. It skips the
// blank line, so 7 lines give 6 entries. A line without a usable number gets has_time false, time
// 0 and is never modified.
TEST_F(WatchListTest, ReaderAcceptsEveryLineEndAndOldLines)
{
    const std::string doc = make("d.doc", 2000);
    const std::string longPath = "/" + std::string(5000, 'p');
    ASSERT_TRUE(writeFileBytes(list(), doc + "|2000\n" +         // LF
                                           doc + "|1999\r\n" +   // older
                                           doc + "|-2147483000\r\r\n" +   // low 32 bits of a later time
                                           doc + "\r\n" +        // no time
                                           doc + "|abc\r\n" +    // no number
                                           "\r\n" + longPath + "|7"));
    auto entries = read_watch_list(list());
    // With the file's time at 2000: 2000 is unmodified, while 1999 and -2147483000 differ and are
    // modified. The long path names no file, and its entry is not reported as modified.
    ASSERT_EQ(entries.size(), 6u);
    struct Expect {
        int64_t time;
        bool hasTime;
        bool modified;
    } expected[] = {{2000, true, false}, {1999, true, true}, {-2147483000, true, true},
                    {0, false, false},   {0, false, false},  {7, true, false}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(entries[i].time, expected[i].time) << i;
        EXPECT_EQ(entries[i].has_time, expected[i].hasTime) << i;
        EXPECT_EQ(watch_entry_modified(entries[i]), expected[i].modified) << i;
    }
    EXPECT_EQ(entries[0].path, doc);
    EXPECT_EQ(entries[5].path, longPath);
    // A list that does not exist reads as empty rather than as an error.
    EXPECT_TRUE(read_watch_list(dir.file("missing.list")).empty());
}

// refresh_watch_list_entry rewrites a line of exactly that path only when its stored time is older
// than the given one. It returns 1 when it rewrites and 0 when nothing changed. The renewed line
// moves to the end, and "r.doc.bak" is left alone.
TEST_F(WatchListTest, RefreshRenewsOnlyAnOlderLineOfThatPath)
{
    const std::string doc = make("r.doc", 500);
    const std::string other = make("r.doc.bak", 100);
    ASSERT_TRUE(writeFileBytes(list(), doc + "|100\r\n" + other + "|100\r\n"));

    EXPECT_EQ(refresh_watch_list_entry(list(), doc, 100), 0);   // same time: left alone
    // 100 is older than 500, so the line is rewritten with 500 and now comes after the other
    // path's line.
    EXPECT_EQ(refresh_watch_list_entry(list(), doc, 500), 1);
    EXPECT_EQ(readFileBytes(list()), other + "|100\r\n" + doc + "|500\r\n");
    // The stored time is now 500, which is not older, so nothing changes.
    EXPECT_EQ(refresh_watch_list_entry(list(), doc, 500), 0);

    // A file that vanished keeps its line rather than losing it.
    ASSERT_TRUE(writeFileBytes(list(), doc + "|100\r\n"));
    ::unlink(doc.c_str());
    // The file is gone, so the call returns -1 and the old line stays as it was.
    EXPECT_EQ(refresh_watch_list_entry(list(), doc, 500), -1);
    EXPECT_EQ(readFileBytes(list()), doc + "|100\r\n");

    TempDir empty;
    // For a list that does not exist, refresh returns 0 and does not create the file.
    EXPECT_EQ(refresh_watch_list_entry(empty.file("watch.list"), other, 500), 0);
    EXPECT_FALSE(fileExists(empty.file("watch.list")));
}
