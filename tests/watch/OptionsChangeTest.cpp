// OK in the Options dialog: the current database in each case, and config.ini written only where a setting changed.
#include "OptionsChange.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using G = DataBaseGroupState;

// A main window with the default database and `others` more; `hidden` lists other groups that are hidden.
OptionsState frame(int others, int currentDb, int showDefault, std::vector<int> hidden = {})
{
    // Builds a frame state with the WinXP theme, the default database at index 0 and the others
    // after it.
    OptionsState s;
    s.showDefault = showDefault;
    s.theme = ThemeWinXP;
    s.locations.push_back("/home/q/data");
    for (int i = 1; i <= others; ++i)
        s.locations.push_back("/dbs/db" + std::to_string(i));
    // One group per location.
    s.groups.resize(s.locations.size());
    // Only the default group's shown flag follows showDefault.
    s.groups[0].shown = showDefault != 0;
    for (int h : hidden)
        s.groups[static_cast<size_t>(h)].shown = false;
    s.currentDb = currentDb;
    // With currentDb -1, dataRoot stays empty and no group is highlighted.
    if (currentDb >= 0) {
        // dataRoot is the location plus "/"; for example, currentDb 2 gives "/dbs/db2/".
        s.dataRoot = s.locations[static_cast<size_t>(currentDb)] + "/";
        s.groups[static_cast<size_t>(currentDb)].special = true;
    }
    return s;
}

// Expected results of OK for one frame state and one box setting.
struct Case {
    const char* name;
    OptionsState state;
    int showDefault;   // the box at OK
    int currentDb;
    std::string dataRoot;
    bool clearRepository;
    int selectRootsOf;
};

// Cases print as their name, so test names stay readable and stable.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OptionsCurrentDatabase : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(OptionsCurrentDatabase, ChoosesTheCurrentDatabase)
{
    const Case& c = GetParam();
    // The theme passed is the state's own, so only the box can change.
    const OptionsChange ch = decide_options(c.state, {c.showDefault, c.state.theme});
    EXPECT_EQ(ch.currentDb, c.currentDb);
    EXPECT_EQ(ch.dataRoot, c.dataRoot);
    EXPECT_EQ(ch.clearRepository, c.clearRepository);
    EXPECT_EQ(ch.selectRootsOf, c.selectRootsOf);
    // The roots are collapsed exactly when those of the default database (index 0) are selected.
    EXPECT_EQ(ch.collapseRoots, c.selectRootsOf == 0);
    EXPECT_FALSE(ch.themeChanged);
    ASSERT_EQ(ch.groups.size(), c.state.groups.size());
    EXPECT_EQ(ch.groups[0].shown, c.showDefault != 0);
    // Expansion is checked only for the hidden default group.
    if (c.showDefault == 0) {
        EXPECT_FALSE(ch.groups[0].expanded);
    }
    // Exactly the current group is highlighted, and it is expanded.
    for (size_t i = 0; i < ch.groups.size(); ++i) {
        EXPECT_EQ(ch.groups[i].special, static_cast<int>(i) == c.currentDb) << "group " << i;
        if (static_cast<int>(i) == c.currentDb) {
            EXPECT_TRUE(ch.groups[i].expanded);
        }
    }
    // The other groups keep whether they are shown.
    for (size_t i = 1; i < ch.groups.size(); ++i)
        EXPECT_EQ(ch.groups[i].shown, c.state.groups[i].shown) << "group " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsCurrentDatabase,
    ::testing::Values(
        Case{"HideCurrentDefaultGoesToFirstShownOther", frame(3, 0, 1, {1}), 0, 2, "/dbs/db2/", true, 2},
        Case{"HideDefaultWhileAnotherIsCurrent", frame(3, 3, 1), 0, 3, "/dbs/db3/", false, -1},
        Case{"HideTheOnlyDatabase", frame(0, 0, 1), 0, -1, "", true, -1},
        Case{"HideDefaultWithEveryOtherRemoved", frame(2, 0, 1, {1, 2}), 0, -1, "", true, -1},
        Case{"HideDefaultWithNoneCurrentKeepsNone", frame(2, -1, 1), 0, -1, "", false, -1},
        Case{"ShowDefaultWithNoOtherShown", frame(2, -1, 0, {1, 2}), 1, 0, "/home/q/data/", true, 0},
        Case{"ShowTheOnlyDatabase", frame(0, -1, 0), 1, 0, "/home/q/data/", true, 0},
        Case{"ShowDefaultWhileAnotherIsCurrent", frame(2, 2, 0), 1, 2, "/dbs/db2/", false, -1},
        Case{"UnchangedBoxChangesNothing", frame(2, 1, 1), 1, 1, "/dbs/db1/", false, -1}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(OptionsTheme, AnUnknownStyleIsStoredAsTheClassicTheme)
{
    OptionsState s = frame(0, 0, 1);
    // 7 is no known style; the dialog shows it as classic and answers 6.
    s.theme = 7;
    const OptionsChange ch = decide_options(s, {1, ThemeWinXPClassic});
    EXPECT_TRUE(ch.themeChanged);
    // Stored as 6, so themeChanged is true even though the user changed nothing.
    EXPECT_EQ(ch.theme, 6);
    EXPECT_FALSE(ch.showChanged);
    // A theme-only change leaves every group as it was.
    EXPECT_EQ(ch.groups, s.groups);
}

namespace {

class OptionsWrite : public ::testing::Test {
protected:
    std::string ini() const { return dir.file("config.ini"); }
    TempDir dir;
};

}  // namespace

TEST_F(OptionsWrite, NoChangeLeavesConfigIniByteIdentical)
{
    // A lowercase section, a value of 01, spaces around = and after values, and an extra section.
    // None of these may be normalised when nothing changed.
    const std::string odd = "; kept as written\r\n[global]\r\nshow_default_database = 01\r\n\r\n"
                            "[DataBaseTheme]\r\nstyle=2   \r\n[View]\r\nCalendar=1\r\n";
    ASSERT_TRUE(writeFileBytes(ini(), odd));
    const OptionsState s = frame(1, 0, 1);
    // The choice equals the state (1, WinXP), so no setting changed.
    const OptionsChange ch = decide_options(s, {1, ThemeWinXP});
    EXPECT_EQ(write_options(ini(), ch), 0);
    EXPECT_EQ(readFileBytes(ini()), odd);

    // Nor is a missing file made.
    EXPECT_EQ(write_options(dir.file("none.ini"), ch), 0);
    // A missing file stays missing when there is nothing to write.
    EXPECT_FALSE(fileExists(dir.file("none.ini")));
}

TEST_F(OptionsWrite, OnlyTheChangedSettingIsWritten)
{
    // style = 2 has spaces, which must survive a rewrite of the other key.
    ASSERT_TRUE(writeFileBytes(ini(), "[Global]\r\nshow_default_database=1\r\n[DataBaseTheme]\r\nstyle = 2\r\n"));
    OptionsChange ch = decide_options(frame(1, 0, 1), {0, ThemeWinXP});
    EXPECT_EQ(write_options(ini(), ch), 0);
    // Only the show line is rewritten; the style line keeps its spacing.
    EXPECT_EQ(readFileBytes(ini()), "[Global]\r\nshow_default_database=0\r\n[DataBaseTheme]\r\nstyle = 2\r\n");

    // Now only the theme changes (2 to 0), and the value is replaced inside "style = " without
    // touching the spacing.
    ch = decide_options(frame(1, 0, 0), {0, ThemeOffice2000});
    EXPECT_EQ(write_options(ini(), ch), 0);
    EXPECT_EQ(readFileBytes(ini()), "[Global]\r\nshow_default_database=0\r\n[DataBaseTheme]\r\nstyle = 0\r\n");
}

TEST_F(OptionsWrite, AFailedWriteIsReported)
{
    // A folder in the file's place makes the write fail.
    ASSERT_EQ(::mkdir(dir.file("config.ini").c_str(), 0777), 0);   // a folder where the file should be
    // The theme change ensures a write is attempted.
    const OptionsChange ch = decide_options(frame(0, 0, 1), {1, ThemeOffice2000});
    EXPECT_NE(write_options(ini(), ch), 0);
}
