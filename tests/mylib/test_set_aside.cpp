// Tests of setting an unreadable file aside: the names, copying and renaming, and finding a copy
// that holds the same bytes.
#include "TempDir.h"
#include "set_aside.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* e = readdir(dir)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::time_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

TEST(SetAside, NamesTheFileByItsLocalTimeAndCountsOnWhileANameIsTaken)
{
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    const std::time_t when = localTime(2024, 3, 5, 7, 8, 9);
    const std::string base = path + ".bad-20240305-070809";
    EXPECT_EQ(set_aside_name(path, when), base);
    ASSERT_TRUE(writeFileBytes(base, "1"));
    EXPECT_EQ(set_aside_name(path, when), base + "-2");
    ASSERT_TRUE(writeFileBytes(base + "-2", "2"));
    EXPECT_EQ(set_aside_name(path, when), base + "-3");
    // A folder or a link of that name takes it too.
    ASSERT_EQ(::mkdir((base + "-3").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("nowhere", (base + "-4").c_str()), 0);
    EXPECT_EQ(set_aside_name(path, when), base + "-5");
}

TEST(SetAside, CopiesTheBytesOrRenamesAndNeverWritesOverAnotherFile)
{
    TempDir dir;
    const std::string path = dir.file("tesmar.xtp_cal");
    std::string bytes = "<Calendar";
    bytes += '\0';
    bytes += std::string(200000, '\xff');   // more than one piece of the copy
    ASSERT_TRUE(writeFileBytes(path, bytes));

    const SetAside copied = set_aside(path, true);
    ASSERT_TRUE(copied) << copied.text();
    EXPECT_EQ(copied.name.rfind(path + ".bad-", 0), 0u) << copied.name;
    EXPECT_EQ(readFileBytes(copied.name), bytes);
    EXPECT_EQ(readFileBytes(path), bytes);
    EXPECT_EQ(copied.text(), "");

    // A second copy within the same second takes the next name; the first stays as it was.
    const SetAside again = set_aside(path, true);
    ASSERT_TRUE(again) << again.text();
    EXPECT_NE(again.name, copied.name);
    EXPECT_EQ(readFileBytes(copied.name), bytes);

    const SetAside moved = set_aside(path, false);
    ASSERT_TRUE(moved) << moved.text();
    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(readFileBytes(moved.name), bytes);
    EXPECT_EQ(namesIn(dir.path()).size(), 3u);
}

// A copy kept aside holds the file's bytes, and is no more open to others than the file: a private
// file's copy stays private, whatever the umask lets a new file have.
TEST(SetAside, ACopyKeepsThePermissionBitsOfTheFile)
{
    TempDir dir;
    const std::string path = dir.file("tesmar.xtp_cal");
    ASSERT_TRUE(writeFileBytes(path, "<Calendar"));
    struct Umask {
        mode_t was = ::umask(022);
        ~Umask() { ::umask(was); }
    } umask;
    for (const mode_t bits : {0600, 0640, 0604, 0644}) {
        SCOPED_TRACE("mode " + std::to_string(bits >> 6) + std::to_string((bits >> 3) & 7) + std::to_string(bits & 7));
        ASSERT_EQ(::chmod(path.c_str(), bits), 0);
        const SetAside copied = set_aside(path, true);
        ASSERT_TRUE(copied) << copied.text();
        struct stat st {};
        ASSERT_EQ(::stat(copied.name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, bits);
    }
}

TEST(SetAside, FailuresNameTheFileAndTheCause)
{
    TempDir dir;
    const std::string path = dir.file("missing.xml");
    const SetAside missing = set_aside(path, true);
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_EQ(missing.failed, path);
    EXPECT_TRUE(missing.name.empty());
    EXPECT_EQ(missing.text(), path + ": No such file or directory");
    EXPECT_FALSE(set_aside(path, false));

    ASSERT_EQ(::mkdir(dir.file("folder.xml").c_str(), 0755), 0);
    const SetAside folder = set_aside(dir.file("folder.xml"), true);
    EXPECT_FALSE(folder);
    EXPECT_TRUE(folder.notRegular);
    EXPECT_EQ(folder.text(), dir.file("folder.xml") + ": not a regular file");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"folder.xml"});
}

TEST(SetAside, FindsTheCopyThatHoldsTheSameBytes)
{
    TempDir dir;
    const std::string path = dir.file("repository.xml");
    EXPECT_EQ(set_aside_copy_of(path), "");
    ASSERT_TRUE(writeFileBytes(path, "<database"));
    EXPECT_EQ(set_aside_copy_of(path), "");

    // Copies of other bytes, longer ones, other files' copies and links are not it.
    ASSERT_TRUE(writeFileBytes(path + ".bad-20240101-000000", "<databasf"));
    ASSERT_TRUE(writeFileBytes(path + ".bad-20240101-000001", "<database>"));
    ASSERT_TRUE(writeFileBytes(dir.file("other.xml.bad-20240101-000000"), "<database"));
    ASSERT_EQ(::symlink(path.c_str(), (path + ".bad-20240101-000002").c_str()), 0);
    EXPECT_EQ(set_aside_copy_of(path), "");

    const SetAside kept = set_aside(path, true);
    ASSERT_TRUE(kept);
    EXPECT_EQ(set_aside_copy_of(path), kept.name);
    ASSERT_TRUE(writeFileBytes(path, "<database>"));
    EXPECT_EQ(set_aside_copy_of(path), path + ".bad-20240101-000001");
    ASSERT_TRUE(writeFileBytes(path, ""));
    EXPECT_EQ(set_aside_copy_of(path), "");
}
