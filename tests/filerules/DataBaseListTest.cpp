// database.list: exact adding and removal, the readers of both programs and their baseline folders.
#include "DataBaseList.h"
#include "TempDir.h"
#include "TimedRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class DataBaseListTest : public ::testing::Test {
protected:
    // Creates the data, docs and conf folders; conf has to exist for the loader to create
    // conf/database.list, and docs is the existing folder that list lines point at.
    void SetUp() override
    {
        ::mkdir(dir.file("data").c_str(), 0777);
        ::mkdir(dir.file("docs").c_str(), 0777);
        ::mkdir(dir.file("conf").c_str(), 0777);
    }
    // The list file itself is never made here, so each test starts with no list unless it writes
    // one.
    std::string list() const { return dir.file("conf/database.list"); }
    std::string docs() const { return dir.file("docs"); }

    TempDir dir;
};

// Flattens entries to "name=location" strings so that one EXPECT_EQ checks order, names and
// folders together; for example, an entry Docs at /t/docs becomes "Docs=/t/docs".
std::vector<std::string> names(const std::vector<DataBaseEntry>& entries)
{
    std::vector<std::string> out;
    for (const DataBaseEntry& e : entries)
        out.push_back(e.name + "=" + e.location);
    return out;
}

}  // namespace

TEST_F(DataBaseListTest, MissingListGivesTheDefaultAsEachProgramShowsIt)
{
    // With no list, Quillet gets one default entry whose folder has the trailing slash dropped
    // ("data/" is passed, "data" is expected). The loader also leaves an empty list file behind
    // and creates a baseline folder inside the default data folder.
    auto quillet = LoadDataBaseList(list(), dir.file("data/"), DataBaseListFor::Quillet, 0);
    EXPECT_EQ(names(quillet), std::vector<std::string>{"Default DataBase=" + dir.file("data")});
    EXPECT_TRUE(fileExists(list()));
    EXPECT_EQ(readFileBytes(list()), "");
    EXPECT_TRUE(fileExists(dir.file("data/baseline")));

    // Stowlet gets nothing from the same empty list with a last argument of 0; only that argument
    // differs on the next line, where it returns one entry.
    EXPECT_TRUE(LoadDataBaseList(list(), dir.file("data"), DataBaseListFor::Stowlet, 0).empty());
    EXPECT_EQ(LoadDataBaseList(list(), dir.file("data"), DataBaseListFor::Stowlet, 1).size(), 1u);
}

// A list that is a pipe is no list: each program starts with what it has without one, rather than
// waiting for someone to read the pipe, and the pipe stays as it is.
TEST_F(DataBaseListTest, AListThatIsAPipeIsNeitherWaitedOnNorReplaced)
{
    // Opening a FIFO for reading blocks until a writer appears, so the loads run under runWithin
    // with a time limit, and a timeout is reported as waiting on the pipe.
    ASSERT_EQ(::mkfifo(list().c_str(), 0600), 0);
    const TimedResult run = runWithin(
        [&] {
            const auto quillet = LoadDataBaseList(list(), dir.file("data"), DataBaseListFor::Quillet, 0);
            const auto stowlet = LoadDataBaseList(list(), dir.file("data"), DataBaseListFor::Stowlet, 0);
            // The body returns 0 only when both programs get exactly what they get with no list at
            // all: the default entry for Quillet and nothing for Stowlet.
            const bool right = names(quillet) == std::vector<std::string>{"Default DataBase=" + dir.file("data")} &&
                               stowlet.empty();
            return right ? 0 : 1;
        },
        10);
    EXPECT_FALSE(run.timedOut) << "the start waits on the pipe";
    EXPECT_EQ(run.exitCode, 0);
    struct stat st {};
    // lstat looks at the path itself, so S_ISFIFO proves that no loader removed the pipe or put a
    // regular file in its place.
    ASSERT_EQ(::lstat(list().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(DataBaseListTest, ReadersKeepLinesWhoseFolderExists)
{
    // The lines mix CRLF, LF and CR CR LF endings, a blank line, a line without the closing bar, a
    // name-only line and a leading bar. Gone names a folder that does not exist.
    ASSERT_TRUE(writeFileBytes(list(), "Docs|" + docs() + "|\r\n"
                                       "Gone|" + dir.file("gone") + "|\r\n"
                                       "Lf|" + docs() + "|\n"
                                       "Crcr|" + docs() + "|\r\r\n"
                                       "\r\n"
                                       "NoBar|" + docs() + "\r\n"
                                       "OnlyName\r\n"
                                       "|Lead|" + docs() + "|"));
    // Kept in file order: every line whose folder exists. Gone and OnlyName are dropped, and a
    // leading empty field is skipped, so "|Lead|..." reads as Lead.
    const std::vector<std::string> kept = {"Docs=" + docs(), "Lf=" + docs(), "Crcr=" + docs(),
                                           "NoBar=" + docs(), "Lead=" + docs()};
    auto stowlet = LoadDataBaseList(list(), dir.file("data"), DataBaseListFor::Stowlet, 0);
    EXPECT_EQ(names(stowlet), kept);
    EXPECT_FALSE(fileExists(docs() + "/baseline"));   // the check-in program creates no folder

    // Quillet returns the same entries after the default one, so the size is kept plus one, and it
    // creates the baseline folder inside docs.
    auto quillet = LoadDataBaseList(list(), dir.file("data"), DataBaseListFor::Quillet, 1);
    ASSERT_EQ(quillet.size(), kept.size() + 1);
    EXPECT_EQ(quillet[0].name, DEFAULT_DATABASE_NAME);
    EXPECT_TRUE(fileExists(docs() + "/baseline"));

    // The raw row reader drops only the blank line of the eight, so rows[1] is Gone and rows[5] is
    // OnlyName with an empty location.
    auto rows = read_database_list_rows(list());
    ASSERT_EQ(rows.size(), 7u);   // every line with a name, no existence test
    EXPECT_EQ(rows[1].name, "Gone");
    EXPECT_EQ(rows[5].name, "OnlyName");
    EXPECT_EQ(rows[5].location, "");
}

TEST_F(DataBaseListTest, AddWritesOneLineAndRefusesDuplicatesAndBadInput)
{
    // The list does not exist yet; the add creates it with one "name|folder|" line ended by CRLF.
    ASSERT_EQ(AddToDataBaseList(list(), "Docs", docs()), 0);
    const std::string one = "Docs|" + docs() + "|\r\n";
    EXPECT_EQ(readFileBytes(list()), one);

    // A second add under a listed name returns kListed even with another folder, and it changes no
    // byte.
    EXPECT_EQ(AddToDataBaseList(list(), "Docs", dir.file("data")), kListed);
    EXPECT_EQ(readFileBytes(list()), one);

    // A name that is empty or holds a bar, LF or CR, and a folder that is empty or holds a bar,
    // would break the bar-separated line format and give -3. A folder that is missing or is a
    // regular file gives -4.
    struct Case {
        std::string name, location;
        int expected;
    } cases[] = {
        {"", docs(), -3},
        {"A|B", docs(), -3},
        {"A\nB", docs(), -3},
        {"A\rB", docs(), -3},
        {"A", "", -3},
        {"A", docs() + "|x", -3},
        {"A", dir.file("missing"), -4},
        {"A", list(), -4},   // a file, not a folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddToDataBaseList(list(), c.name, c.location), c.expected) << c.name << " " << c.location;
    EXPECT_EQ(readFileBytes(list()), one);

    // Names compare with letter case, so "docs" is no duplicate of "Docs" and is appended after
    // it.
    ASSERT_EQ(AddToDataBaseList(list(), "docs", dir.file("data")), 0);   // letter case differs
    EXPECT_EQ(readFileBytes(list()), one + "docs|" + dir.file("data") + "|\r\n");
}

TEST_F(DataBaseListTest, AddKeepsAnUnendedLastLineApart)
{
    // The existing last line has no line end; the add must end it with CRLF first, or the new line
    // would be glued onto "Old|...|".
    ASSERT_TRUE(writeFileBytes(list(), "Old|" + docs() + "|"));
    ASSERT_EQ(AddToDataBaseList(list(), "New", docs()), 0);
    EXPECT_EQ(readFileBytes(list()), "Old|" + docs() + "|\r\nNew|" + docs() + "|\r\n");
}

TEST_F(DataBaseListTest, RemoveDropsOnlyThatNameAndKeepsEveryOtherByte)
{
    // Each line has a different ending, and the last has none. Docs2 and docs show that only the
    // exact name matches, not a prefix and not another letter case.
    const std::string a = "Alpha|/a|\r\n", b = "Docs|/d|\n", c = "Docs2|/d2|\r\r\n", d = "docs|/x|";
    ASSERT_TRUE(writeFileBytes(list(), a + b + c + d));
    // A stale list.tmp is already present; removal must overwrite it and leave no list.tmp
    // afterwards.
    ASSERT_TRUE(writeFileBytes(list() + ".tmp", "Stale|/s|\r\n"));

    // A name that is not listed returns 0 and leaves the bytes as they were.
    EXPECT_EQ(RemoveFromDataBaseList(list(), "Nobody"), 0);
    EXPECT_EQ(readFileBytes(list()), a + b + c + d);

    EXPECT_EQ(RemoveFromDataBaseList(list(), "Docs"), 0);
    // Only b, the LF-ended Docs line, is removed; the remaining lines keep their own endings.
    EXPECT_EQ(readFileBytes(list()), a + c + d);
    EXPECT_FALSE(fileExists(list() + ".tmp"));

    TempDir other;
    // A missing list in an existing folder means there is nothing to remove and returns 0; a list
    // in a folder that does not exist returns -1.
    EXPECT_EQ(RemoveFromDataBaseList(other.file("database.list"), "Docs"), 0);
    EXPECT_EQ(RemoveFromDataBaseList(other.file("no/such/database.list"), "Docs"), -1);
}
