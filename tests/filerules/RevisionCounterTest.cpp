// The revision counter file: creation, repair, reading, writing and the locked hand-out.
#include "RevisionCounter.h"
#include "TempDir.h"
#include "TimedRun.h"
#include "durable_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Encodes v as the four little-endian bytes the counter file holds; le(7) is 07 00 00 00, and
// le(-5) is the two's-complement FB FF FF FF.
std::string le(int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    return std::string{static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                       static_cast<char>(u >> 24)};
}

}  // namespace

TEST(RevisionCounter, FirstStartWritesOne)
{
    TempDir dir;
    // A missing counter is the first start, whatever the stores hold.
    const CounterStart start = create_global_id(dir.file("globalid"), [](int32_t& highest) {
        highest = 500;
        return 0;
    });
    ASSERT_EQ(start.error, 0);
    EXPECT_EQ(start.counter, 1);
    EXPECT_FALSE(start.damaged);
    EXPECT_EQ(readFileBytes(dir.file("globalid")), std::string("\x01\x00\x00\x00", 4));
}

TEST(RevisionCounter, CreateKeepsAGoodCounterAndRepairsABadOne)
{
    // With no version stored anywhere.
    struct Case {
        std::string before;
        int32_t counter;
        std::string after;
        bool damaged;
    } cases[] = {
        {le(7), 7, le(7), false},
        {le(0x01020304), 0x01020304, le(0x01020304), false},
        {"", 1, le(1), false},                         // created empty by a crash
        {std::string("\x05\x00", 2), 1, le(1), true},  // short
        {le(0), 1, le(1), true},
        {le(-5), 1, le(1), true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_TRUE(writeFileBytes(dir.file("globalid"), c.before));
        const CounterStart start = create_global_id(dir.file("globalid"), {});
        EXPECT_EQ(start.error, 0);
        EXPECT_EQ(start.counter, c.counter);
        EXPECT_EQ(start.damaged, c.damaged);
        EXPECT_EQ(readFileBytes(dir.file("globalid")), c.after);
    }
}

TEST(RevisionCounter, ReadAndWriteNeverCreateOrGuess)
{
    TempDir dir;
    const std::string path = dir.file("globalid");
    int32_t counter = 42;
    // A missing file gives ENOENT and leaves the output at 42, and the write does not create the
    // file.
    EXPECT_EQ(ReadGlobalId(path, counter), ENOENT);
    EXPECT_EQ(counter, 42);
    EXPECT_NE(WriteGlobalId(path, 5), 0);
    EXPECT_FALSE(fileExists(path));

    ASSERT_TRUE(writeFileBytes(path, std::string("\x09", 1)));
    // One byte is too short: ENODATA, and the output is still untouched.
    EXPECT_EQ(ReadGlobalId(path, counter), ENODATA);
    EXPECT_EQ(counter, 42);

    ASSERT_TRUE(writeFileBytes(path, le(1)));
    // A write only replaces the four bytes of an existing file.
    EXPECT_EQ(WriteGlobalId(path, 2), 0);
    EXPECT_EQ(readFileBytes(path), std::string("\x02\x00\x00\x00", 4));
    EXPECT_EQ(ReadGlobalId(path, counter), 0);
    EXPECT_EQ(counter, 2);
}

TEST(RevisionCounter, HandOutWritesTheAdvancedCounterBack)
{
    TempDir dir;
    const std::string path = dir.file("globalid");
    ASSERT_EQ(create_global_id(path, {}).error, 0);

    int32_t given = 0;
    // The callback takes the current value and advances it, and the advanced value is written
    // back: 1 was handed out and 2 is stored.
    EXPECT_EQ(with_revision_counter(path, [&](int32_t& c) {
                  given = c++;
                  return 0;
              }),
              0);
    EXPECT_EQ(given, 1);
    EXPECT_EQ(readFileBytes(path), le(2));

    // A failed store call that took a number still keeps it from being handed out again.
    EXPECT_EQ(with_revision_counter(path, [&](int32_t& c) {
                  ++c;
                  return -1;
              }),
              -1);
    EXPECT_EQ(readFileBytes(path), le(3));
}

TEST(RevisionCounter, HandOutRunsNothingWithoutAReadableCounter)
{
    TempDir dir;
    bool ran = false;
    auto op = [&](int32_t&) {
        ran = true;
        return 0;
    };
    // A missing file gives ENOENT and a two-byte file gives ENODATA. The callback does not run,
    // and the file keeps its bytes.
    EXPECT_EQ(with_revision_counter(dir.file("globalid"), op), ENOENT);
    ASSERT_TRUE(writeFileBytes(dir.file("globalid"), "ab"));
    EXPECT_EQ(with_revision_counter(dir.file("globalid"), op), ENODATA);
    EXPECT_FALSE(ran);
    EXPECT_EQ(readFileBytes(dir.file("globalid")), "ab");

    // A counter below 1 tells nothing of the numbers handed out already: none is handed out.
    for (const int32_t damaged : {0, INT32_MIN, -1}) {
        // Unlike create_global_id, the hand-out repairs nothing; the bad value stays on disk.
        ASSERT_TRUE(writeFileBytes(dir.file("globalid"), le(damaged)));
        EXPECT_EQ(with_revision_counter(dir.file("globalid"), op), ENODATA) << damaged;
        EXPECT_FALSE(ran);
        EXPECT_EQ(readFileBytes(dir.file("globalid")), le(damaged));
    }
}

// A counter that is a pipe or leads to a device is no counter: no call waits on the pipe, none
// reads a number from the device or writes one into it, nothing is handed out, and what is there
// stays as it is.
TEST(RevisionCounter, ACounterThatIsNoRegularFileIsRefusedByEveryCall)
{
    // Each case turns the path into a FIFO or a symlink to a device. All calls run under
    // runWithin, so a blocking open shows up as a timeout instead of a hung test.
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make;
        mode_t type;
    } cases[] = {
        {"a pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }, S_IFIFO},
        {"a link to /dev/null", [](const std::string& path) { return ::symlink("/dev/null", path.c_str()) == 0; },
         S_IFLNK},
        {"a link to /dev/zero", [](const std::string& path) { return ::symlink("/dev/zero", path.c_str()) == 0; },
         S_IFLNK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.file("globalid");
        ASSERT_TRUE(c.make(path));
        const TimedResult run = runWithin(
            [&] {
                // One printed line collects every result for a single comparison: each call
                // returns kNotRegularFile, the start counter is 0, read stays -7 and the callback
                // never runs.
                const CounterStart start = create_global_id(path, [](int32_t& highest) {
                    highest = 90;
                    return 0;
                });
                int32_t read = -7;
                const int readError = ReadGlobalId(path, read);
                const int writeError = WriteGlobalId(path, 91);
                bool ran = false;
                const int handOut = with_revision_counter(path, [&](int32_t&) {
                    ran = true;
                    return 0;
                });
                std::printf("start %d %d, read %d %d, write %d, hand-out %d %d\n", start.error, start.counter,
                            readError, read, writeError, handOut, ran);
                return 0;
            },
            10);
        EXPECT_FALSE(run.timedOut) << "a call waits on it";
        const std::string refused = std::to_string(kNotRegularFile);
        EXPECT_EQ(run.out, "start " + refused + " 0, read " + refused + " -7, write " + refused + ", hand-out " +
                               refused + " 0\n");
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        // lstat sees the pipe or link itself; an unchanged type shows that nothing replaced it
        // with a regular file.
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
    }
}

TEST(RevisionCounter, ReadingInsideTheHandOutDoesNotWaitForItself)
{
    TempDir dir;
    const std::string path = dir.file("globalid");
    ASSERT_TRUE(writeFileBytes(path, le(10)));
    int32_t seen = 0;
    // ReadGlobalId inside the callback must return instead of waiting on the lock the surrounding
    // hand-out holds. Its result is returned through the callback, so the outer 0 means the read
    // succeeded.
    EXPECT_EQ(with_revision_counter(path, [&](int32_t& c) {
                  int rc = ReadGlobalId(path, seen);
                  ++c;
                  return rc;
              }),
              0);
    // The next number is on disk before the store call runs.
    EXPECT_EQ(seen, 11);
    EXPECT_EQ(readFileBytes(path), le(11));
}
