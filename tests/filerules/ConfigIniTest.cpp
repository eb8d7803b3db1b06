// config.ini: defaults, atoi reading, letter case, and writes that change one value only.
#include "ConfigIni.h"
#include "TempDir.h"

#include <gtest/gtest.h>

// A missing file gives the defaults 1, 2, 1 and 1, and reading it creates no file.
TEST(ConfigIni, MissingFileGivesTheDefaults)
{
    TempDir dir;
    Settings s = read_settings(dir.file("config.ini"));
    EXPECT_EQ(s.show_default_database, 1);
    EXPECT_EQ(s.style, 2);
    EXPECT_EQ(s.calendar, 1);
    EXPECT_EQ(s.online_user, 1);
    EXPECT_FALSE(fileExists(dir.file("config.ini")));
}

TEST(ConfigIni, ValuesReadLikeAtoi)
{
    TempDir dir;
    const std::string ini = dir.file("config.ini");
    // The file mixes CR LF and LF line ends and starts with a comment line.
    ASSERT_TRUE(writeFileBytes(ini,
                               "; settings\r\n"
                               "[global]\r\n"
                               "SHOW_DEFAULT_DATABASE = abc\r\n"
                               "[DataBaseTheme]\n"
                               "style=6xyz\n"
                               "[View]\r\n"
                               "Calendar=\r\n"
                               "OnlineUser=-3\r\n"
                               "Quoted=\"12\"\r\n"
                               "Spaced =  7  \r\n"
                               "Huge=99999999999\r\n"
                               "[Other]\r\n"
                               "Calendar=5\r\n"));
    struct Case {
        const char* section;
        const char* key;
        int expected;
    } cases[] = {
        {"Global", "show_default_database", 0},   // letters, section and key in other case
        {"DataBaseTheme", "style", 6},
        {"View", "Calendar", 0},                  // present but empty
        {"view", "onlineuser", -3},
        {"View", "Quoted", 12},
        {"View", "Spaced", 7},
        {"View", "Huge", 2147483647},
        {"View", "Missing", 44},
        {"Nowhere", "Calendar", 44},
        {"Other", "Calendar", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPrivateProfileInt(ini, c.section, c.key, 44), c.expected) << c.section << "/" << c.key;
    // Text values are trimmed too, and section and key match in any letter case.
    EXPECT_EQ(GetPrivateProfileString(ini, "VIEW", "spaced", "d"), "7");
    EXPECT_EQ(GetPrivateProfileString(ini, "View", "nokey", "d"), "d");
}

TEST(ConfigIni, WriteChangesOnlyTheOneValue)
{
    TempDir dir;
    const std::string ini = dir.file("config.ini");
    // The file holds a comment, a blank line, leading spaces, a tab before a value, and no line
    // end at the very end.
    const std::string before =
        "; written by the installer\r\n"
        "[Global]\r\n"
        "show_default_database = 1\r\n"
        "\r\n"
        "[View]\r\n"
        "  Calendar=1\r\n"
        "Theme=\t4 \r\n"
        "OnlineUser=1";   // no line end at the very end
    ASSERT_TRUE(writeFileBytes(ini, before));
    ASSERT_TRUE(writeFileBytes(ini + ".tmp", "[Stale]\r\nleft=1\r\n"));

    // Names match in any case, but the stored spelling is kept. Only the digits change: "Theme=\t4
    // " becomes "Theme=\t12 ", and the last line still has no line end.
    ASSERT_EQ(WritePrivateProfileInt(ini, "global", "SHOW_DEFAULT_DATABASE", 0), 0);
    ASSERT_EQ(WritePrivateProfileInt(ini, "View", "OnlineUser", 0), 0);
    ASSERT_EQ(WritePrivateProfileInt(ini, "View", "theme", 12), 0);
    EXPECT_EQ(readFileBytes(ini),
              "; written by the installer\r\n"
              "[Global]\r\n"
              "show_default_database = 0\r\n"
              "\r\n"
              "[View]\r\n"
              "  Calendar=1\r\n"
              "Theme=\t12 \r\n"
              "OnlineUser=0");
    // config.ini has no work file of its own name: a file of that name is the user's and stays.
    EXPECT_EQ(readFileBytes(ini + ".tmp"), "[Stale]\r\nleft=1\r\n");
    EXPECT_EQ(GetPrivateProfileInt(ini, "Global", "show_default_database", 1), 0);
}

TEST(ConfigIni, WriteAddsMissingKeysAndSections)
{
    TempDir dir;
    const std::string ini = dir.file("config.ini");
    ASSERT_TRUE(writeFileBytes(ini, "[Global]\r\nshow_default_database=1\r\n\r\n[View]\r\nCalendar=1\r\n"));
    // A missing key is added after the last key of its section, before the blank line. A missing
    // section is added at the end of the file with CR LF line ends.
    ASSERT_EQ(WritePrivateProfileInt(ini, "Global", "extra", 3), 0);
    ASSERT_EQ(WritePrivateProfileInt(ini, "DataBaseTheme", "style", 6), 0);
    EXPECT_EQ(readFileBytes(ini),
              "[Global]\r\nshow_default_database=1\r\nextra=3\r\n\r\n[View]\r\nCalendar=1\r\n"
              "[DataBaseTheme]\r\nstyle=6\r\n");

    TempDir fresh;
    // A missing file is created holding only the section and key written.
    ASSERT_EQ(WritePrivateProfileInt(fresh.file("config.ini"), "View", "Calendar", 0), 0);
    EXPECT_EQ(readFileBytes(fresh.file("config.ini")), "[View]\r\nCalendar=0\r\n");
    // read_settings takes the calendar value from the View section.
    EXPECT_EQ(read_settings(fresh.file("config.ini")).calendar, 0);
}

TEST(ConfigIni, WriteRefusesWhatWouldBreakTheFile)
{
    TempDir dir;
    const std::string ini = dir.file("config.ini");
    // A section name with ']', a key with '=' or an empty key is refused and creates no file; a
    // folder that does not exist is refused too.
    EXPECT_NE(WritePrivateProfileInt(ini, "A]B", "k", 1), 0);
    EXPECT_NE(WritePrivateProfileInt(ini, "View", "k=v", 1), 0);
    EXPECT_NE(WritePrivateProfileInt(ini, "View", "", 1), 0);
    EXPECT_FALSE(fileExists(ini));
    EXPECT_NE(WritePrivateProfileInt(dir.file("no/such/config.ini"), "View", "Calendar", 1), 0);
}
