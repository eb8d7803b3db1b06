// The current database chosen at start from show_default_database and the database list.
#include "AppTestSupport.h"
#include "CMainFrame.h"
#include "CTaskPanel.h"
#include "CommandActions.h"
#include "CommandIds.h"
#include "CurrentDatabase.h"

#include <QAction>
#include <gtest/gtest.h>
#include <ostream>

// Checks choose_current_database on its own, without a frame: an empty folder list, and the data
// root formed from a folder that already ends in a slash.
TEST(CurrentDatabase, EdgesOfTheChoice)
{
    // With no folders there is nothing to choose, so the index is -1 and no group is built, even
    // with the default database shown.
    EXPECT_EQ(choose_current_database(1, {}).index, -1);
    EXPECT_TRUE(choose_current_database(1, {}).groups.empty());
    // A folder already ending in '/' gets no second one.
    EXPECT_EQ(choose_current_database(0, {"/h/data", "/db/"}).dataRoot, "/db/");
}

namespace {

// One table row. showDefault is the value written to config.ini, and databases counts the default
// plus the listed folders. current is the expected currentDb index, -1 when none. shown, special
// and expanded hold one expected flag per task panel group, in list order with the default first.
struct Case {
    int showDefault;
    int databases;      // including the default one
    int current;
    std::vector<bool> shown, special, expanded;
};

// gtest uses this to name a failing row; it prints only the two inputs, since every expected field
// follows from them.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << "show_default_database=" << c.showDefault << ", " << c.databases << " databases";
}

// Fixture with no state of its own; each row of the table below runs MarksGroupsAndDataRoot once.
class CurrentDatabaseInFrame : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(CurrentDatabaseInFrame, MarksGroupsAndDataRoot)
{
    const Case c = GetParam();
    TestHome home;
    ScopedEnv reg("TESSALY_REGISTRY_DIR", home.registryFolder());
    // config.ini holds nothing but the flag, so rows differ only in it and in the database count.
    home.writeConf("config.ini", "[Global]\nshow_default_database=" + std::to_string(c.showDefault) + "\n");
    // Index 0 is the default database in home's data folder and index i is the folder made for
    // Db<i>, so folders[current] is the expected data root.
    std::vector<std::string> folders = {home.root() + "/data"};
    std::string list;
    // Starts at 1 because the default database is never written to database.list; with databases =
    // 3 the list gets Db1 and Db2, then the Gone line.
    for (int i = 1; i < c.databases; ++i) {
        folders.push_back(home.makeFolder("db" + std::to_string(i)));
        list += "Db" + std::to_string(i) + "|" + folders.back() + "|\n";
    }
    // A line whose folder is gone is not a database.
    list += "Gone|" + home.root() + "/no-such-folder|\n";
    home.writeConf("database.list", list);

    // The 0 here is the same value MainFrameTest's makeFrame passes by default, for a start that
    // is not the first.
    CMainFrame frame(Home(home.root()), 0);
    // The Gone line must not be counted, so the frame's database count equals the table's count,
    // default included.
    ASSERT_EQ(static_cast<int>(frame.dataBases().size()), c.databases);
    EXPECT_EQ(frame.state().currentDb, c.current);
    // The data root is the current folder with one '/' added, e.g. home/db1 gives home/db1/; it is
    // empty when no database is current.
    EXPECT_EQ(frame.state().dataRoot, c.current < 0 ? std::string() : folders[static_cast<size_t>(c.current)] + "/");

    CTaskPanel* panel = frame.taskPanel();
    ASSERT_EQ(panel->groupCount(), c.databases);
    for (int i = 0; i < c.databases; ++i) {
        CTaskPanelGroup* g = panel->group(i);
        // Group 0 is captioned as the default database even when it is hidden; the others take the
        // names written to the list.
        EXPECT_EQ(g->caption().toStdString(), i == 0 ? "Default DataBase" : "Db" + std::to_string(i));
        EXPECT_EQ(g->isShown(), c.shown[static_cast<size_t>(i)]) << "group " << i;
        EXPECT_EQ(g->isSpecial(), c.special[static_cast<size_t>(i)]) << "group " << i;
        EXPECT_EQ(g->isExpanded(), c.expanded[static_cast<size_t>(i)]) << "group " << i;
    }

    // Without a current database no repository command is available; with one, only creation
    // (nothing is selected yet).
    for (int id = cmd::FirstRepositoryCommand; id <= cmd::LastRepositoryCommand; ++id) {
        QAction* a = frame.commands()->action(id);
        // Ids in the repository range that have no action are skipped.
        if (!a)
            continue;
        EXPECT_EQ(a->isEnabled(), c.current >= 0 && id == cmd::CreateRepository) << id;
    }
}

// With show_default_database=1 the default is current, special and expanded, and the others are
// collapsed. With 0 the default group is hidden but still expanded, and the first listed database
// becomes current, special and expanded. With 0 and only the default, none is current.
INSTANTIATE_TEST_SUITE_P(
    Table, CurrentDatabaseInFrame,
    ::testing::Values(Case{1, 1, 0, {true}, {true}, {true}},
                      Case{1, 2, 0, {true, true}, {true, false}, {true, false}},
                      Case{1, 3, 0, {true, true, true}, {true, false, false}, {true, false, false}},
                      Case{0, 1, -1, {false}, {false}, {true}},
                      Case{0, 2, 1, {false, true}, {false, true}, {true, true}},
                      Case{0, 3, 1, {false, true, true}, {false, true, false}, {true, true, false}}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // Names each instance from its inputs, e.g. ShowDefault0_3Databases.
        return "ShowDefault" + std::to_string(info.param.showDefault) + "_" + std::to_string(info.param.databases) +
               "Databases";
    });
