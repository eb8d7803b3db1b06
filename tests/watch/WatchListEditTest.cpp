// The Watch List dialog's edits: each outcome of an add with its own message, and exact removal.
#include "WatchListEdit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <sys/stat.h>

namespace {

class WatchListEditTest : public ::testing::Test {
protected:
    std::string list() const { return dir.file("watch.list"); }
    // Writes a one-byte document and sets both its access and modification times to 777 seconds,
    // so the line an add records for it ends in "|777", as the first test checks.
    std::string doc(const std::string& name)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(writeFileBytes(path, "x"));
        struct timespec t[2] = {{777, 0}, {777, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
        return path;
    }
    TempDir dir;
};

}  // namespace

TEST_F(WatchListEditTest, EachFailedAddKeepsTheListAndHasItsOwnMessage)
{
    const std::string a = doc("a.doc");
    // A successful add appends the path, a bar, the document's modification time and CRLF.
    ASSERT_EQ(add_watched_file(list(), a), WatchAdd::Added);
    const std::string before = readFileBytes(list());
    // The list bytes taken here are compared after every failed add below, so each outcome must
    // leave the file byte-for-byte as it was.
    ASSERT_EQ(before, a + "|777\r\n");

    struct Case {
        std::string path;
        WatchAdd expected;
    } cases[] = {
        {"", WatchAdd::Empty},
        {a, WatchAdd::AlreadyListed},
        {"/" + std::string(900, 'x'), WatchAdd::TooLong},
        // 900 characters of two bytes each: the length is counted in characters, as Add File does.
        {[] {
             // One slash plus 899 two-byte characters is 900 characters but 1799 bytes, so it
             // passes the length check and fails only because no such file exists.
             std::string path = "/";
             for (int i = 0; i < 899; ++i)
                 path += "\xC3\xA9";
             return path;
         }(),
         WatchAdd::CannotAdd},
        {dir.file("missing.doc"), WatchAdd::CannotAdd},
        {dir.file("a|b.doc"), WatchAdd::BadPath},
    };
    // Empty has no message of its own, so the two CannotAdd cases and the other three kinds leave
    // four distinct texts in the set.
    std::set<std::string> messages;
    for (const Case& c : cases) {
        EXPECT_EQ(add_watched_file(list(), c.path), c.expected) << c.path;
        EXPECT_EQ(readFileBytes(list()), before) << c.path;
        if (c.expected != WatchAdd::Empty)
            messages.insert(watch_add_message(c.expected));
    }
    EXPECT_EQ(messages.size(), 4u);   // no two failures share a text
    EXPECT_EQ(watch_add_message(WatchAdd::AlreadyListed), "The file is already in watch list!");
    EXPECT_EQ(watch_add_message(WatchAdd::TooLong),
              "The length of checking file's path can't be larger than 900 characters!");
    EXPECT_EQ(watch_add_message(WatchAdd::Added), "");
}

TEST_F(WatchListEditTest, RemovingAPathKeepsPathsThatContainIt)
{
    const std::string a = doc("a.doc");
    const std::string longer = doc("a.docx");
    // "a.doc" is a prefix of "a.docx", so a removal that matched by prefix or substring would take
    // both lines.
    ASSERT_EQ(add_watched_file(list(), a), WatchAdd::Added);
    ASSERT_EQ(add_watched_file(list(), longer), WatchAdd::Added);
    EXPECT_EQ(watched_files(list()), (std::vector<std::string>{a, longer}));

    EXPECT_EQ(remove_watched_file(list(), a), WatchRemove::Removed);
    EXPECT_EQ(watched_files(list()), (std::vector<std::string>{longer}));
    // The surviving line keeps its stored time and its CRLF ending.
    EXPECT_EQ(readFileBytes(list()), longer + "|777\r\n");

    // Nothing left to take off is no removal.
    EXPECT_EQ(remove_watched_file(list(), a), WatchRemove::NotListed);
    EXPECT_EQ(readFileBytes(list()), longer + "|777\r\n");
    // Removing from a list that does not exist reports NotListed and must not create the file.
    EXPECT_EQ(remove_watched_file(dir.file("missing.list"), a), WatchRemove::NotListed);
    EXPECT_FALSE(fileExists(dir.file("missing.list")));
}

TEST_F(WatchListEditTest, RowsAreThePathsWithoutLineEnds)
{
    // Lines end in CRLF, in LF alone, or have no "|time" at all; watched_files yields each path
    // without the time or the line end.
    ASSERT_TRUE(writeFileBytes(list(), "/x/one.doc|5\r\n/x/two.doc|6\n/x/no-time\r\n"));
    EXPECT_EQ(watched_files(list()), (std::vector<std::string>{"/x/one.doc", "/x/two.doc", "/x/no-time"}));
    EXPECT_TRUE(watched_files(dir.file("missing.list")).empty());
}
