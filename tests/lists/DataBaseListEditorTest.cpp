// Tests of adding and removing databases: database.list, the pages and the current database.
#include "DataBaseListEditor.h"
#include "DataBaseListFixture.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The shown list rows read "name|location|" and end in "\r\n", so a '|', CR, LF or other control
// character in a name, or a '|' or newline in a location, is refused. Names are checked after
// trailing whitespace is cut, and "default" or "default database" is refused in any letter case,
// while "Defaults" passes because only the whole name is compared.
TEST(DataBaseCheck, NamesAndLocationsTheListCannotCarryAreRefused)
{
    struct Case {
        std::string name;
        std::string location;
        DataBaseListResult status;
    };
    // Each row gives the name, the location and the status check_new_database must return; the
    // first failing row's name and location are printed by the trace.
    const Case cases[] = {
        {"Projects", "/srv/projects", DataBaseListResult::Ok},
        {"Projects  ", "/srv/projects", DataBaseListResult::Ok},
        {"", "/srv/projects", DataBaseListResult::NameEmpty},
        {"   ", "/srv/projects", DataBaseListResult::NameEmpty},
        {" \t ", "/srv/projects", DataBaseListResult::NameEmpty},
        {"default", "/srv/projects", DataBaseListResult::NameIsDefault},
        {"DEFAULT ", "/srv/projects", DataBaseListResult::NameIsDefault},
        {"default database", "/srv/projects", DataBaseListResult::NameIsDefault},
        {"Default DataBase", "/srv/projects", DataBaseListResult::NameIsDefault},
        {"Defaults", "/srv/projects", DataBaseListResult::Ok},
        {"a|b", "/srv/projects", DataBaseListResult::NameBadCharacter},
        {"a\nb", "/srv/projects", DataBaseListResult::NameBadCharacter},
        {"a\rb", "/srv/projects", DataBaseListResult::NameBadCharacter},
        {"a\x01" "b", "/srv/projects", DataBaseListResult::NameBadCharacter},
        {"Projects", "", DataBaseListResult::LocationEmpty},
        {"Projects", "/srv/a|b", DataBaseListResult::LocationBadCharacter},
        {"Projects", "/srv/a\nb", DataBaseListResult::LocationBadCharacter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " @ " + c.location);
        EXPECT_EQ(c.status, check_new_database(c.name, c.location));
    }
    // Only trailing spaces and tabs are cut: "Projects \t " becomes "Projects", while leading
    // spaces stay.
    EXPECT_EQ("Projects", trim_database_name("Projects \t "));
    EXPECT_EQ("  Projects", trim_database_name("  Projects"));
}

// For each case, the plan's hide list and flags are traced from the groups. With A current and
// removed, the default group at 0 takes over when shown; when it is hidden, B at 2 does; with no
// shown group left, the new current is -1. The repository is cleared when the current or the open
// page is removed. Index 0 is never hidden, an already hidden entry is skipped, a name with no
// group changes nothing, and "a" does not match "A".
TEST(DataBaseRemovalPlan, TheCurrentDatabaseMovesToTheFirstGroupStillShown)
{
    using G = DataBaseGroup;
    struct Case {
        const char* what;
        std::vector<DataBaseGroup> groups;
        // Page index of the current database; openDb is the page whose repository is open, with -1
        // for none.
        int current;
        int openDb;
        std::string name;
        // Page indexes expected in plan.hide, in order.
        std::vector<int> hide;
        bool clear;
        bool change;
        int newCurrent;
    };
    const Case cases[] = {
        {"current removed, default shown", {G{"Default DataBase", true}, G{"A", true}, G{"B", true}}, 1, 1, "A",
         {1}, true, true, 0},
        {"current removed, default hidden", {G{"Default DataBase", false}, G{"A", true}, G{"B", true}}, 1, 1, "A",
         {1}, true, true, 2},
        {"last shown group removed", {G{"Default DataBase", false}, G{"A", true}}, 1, 1, "A", {1}, true, true, -1},
        {"another database removed", {G{"Default DataBase", true}, G{"A", true}, G{"B", true}}, 0, -1, "B",
         {2}, false, false, -1},
        {"open repository of a removed page", {G{"Default DataBase", true}, G{"A", true}}, 0, 1, "A", {1}, true,
         false, -1},
        {"row without a page, default hidden", {G{"Default DataBase", false}, G{"A", true}}, 1, 1, "Gone", {},
         false, false, -1},
        {"already hidden entry of that name", {G{"Default DataBase", true}, G{"A", false}, G{"A", true}}, 2, -1, "A",
         {2}, true, true, 0},
        {"the default group is never hidden", {G{"Default DataBase", true}, G{"Default DataBase", true}}, 0, 0,
         "Default DataBase", {1}, false, false, -1},
        {"names compare exactly", {G{"Default DataBase", true}, G{"a", true}}, 1, -1, "A", {}, false, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DataBaseRemovalPlan plan = plan_database_removal(c.groups, c.current, c.openDb, c.name);
        EXPECT_EQ(c.hide, plan.hide);
        EXPECT_EQ(c.clear, plan.clearRepository);
        EXPECT_EQ(c.change, plan.changeCurrent);
        // newCurrent is compared only when the current database changes, so rows that keep it
        // carry an unchecked -1.
        if (c.change) {
            EXPECT_EQ(c.newCurrent, plan.newCurrent);
        }
    }
}

// The editor over the shared home, with the default database current.
class DataBaseListEditorTest : public DataBaseListFixture {
protected:
    // The base SetUp puts the default database at page 0 as shown; the fake starts with no current
    // page, so 0 is made current here.
    void SetUp() override
    {
        DataBaseListFixture::SetUp();
        pages.current = 0;
    }
    // Reads the list file exactly as written, so tests see the "\r\n" endings and an empty file as
    // "".
    std::string listBytes() const { return readFileBytes(listPath); }

    // Built from the base fixture's listPath and pages, which are already set up when this member
    // is initialised.
    DataBaseListEditor editor{listPath, pages};
};

TEST_F(DataBaseListEditorTest, AddListsTheDatabaseMakesItsBaselineFolderAndItsPage)
{
    // The name's trailing space and the location's trailing slash are both cut before the row is
    // written; index 1 is the new page after the default one at 0.
    const DataBaseListEditor::AddResult result = editor.add("Projects ", projects + "/");
    EXPECT_EQ(DataBaseListResult::Ok, result.status);
    EXPECT_EQ("Projects", result.entry.name);
    EXPECT_EQ(projects, result.entry.location);
    EXPECT_EQ(1, result.index);
    // A current database already exists at 0, so the new one does not become current.
    EXPECT_FALSE(result.becameCurrent);
    EXPECT_EQ(0, pages.current);
    EXPECT_EQ("Projects|" + projects + "|\r\n", listBytes());
    struct stat st;
    // Adding also creates a baseline folder inside the location.
    EXPECT_EQ(0, ::stat((projects + "/baseline").c_str(), &st));
    EXPECT_EQ((std::vector<std::string>{"add Projects"}), pages.log);
    // The default database has a page but no row in database.list, so the list holds one row.
    EXPECT_EQ(1u, editor.rows().size());
}

TEST_F(DataBaseListEditorTest, AddWhileNoDatabaseIsCurrentMakesTheNewOneCurrent)
{
    // With the default page hidden and no current page, the added database becomes current and
    // setCurrentDataBase gets collapseRoots true.
    pages.shown[0] = false;
    pages.current = -1;
    const DataBaseListEditor::AddResult result = editor.add("Projects", projects);
    EXPECT_TRUE(result.becameCurrent);
    EXPECT_EQ(1, pages.current);
    EXPECT_TRUE(pages.collapsedAtLastChange);
}

TEST_F(DataBaseListEditorTest, RefusalsLeaveTheListAndThePagesAlone)
{
    // The first add is asserted to succeed, so the refusals below are checked against a list that
    // already holds one row.
    ASSERT_EQ(DataBaseListResult::Ok, editor.add("Projects", projects).status);
    const std::string before = listBytes();
    pages.log.clear();

    EXPECT_EQ(DataBaseListResult::NameExists, editor.add("Projects", archive).status);
    EXPECT_EQ(DataBaseListResult::NameIsDefault, editor.add("default", archive).status);
    EXPECT_EQ(DataBaseListResult::NameEmpty, editor.add("  ", archive).status);
    EXPECT_EQ(DataBaseListResult::NameBadCharacter, editor.add("a|b", archive).status);
    // A location with no folder behind it is refused, and so is a location of 901 characters.
    EXPECT_EQ(DataBaseListResult::LocationNotFolder, editor.add("Archive", elsewhere.file("missing")).status);
    EXPECT_EQ(DataBaseListResult::LocationTooLong, editor.add("Archive", "/" + std::string(900, 'x')).status);
    // Each refusal leaves the list bytes unchanged, calls no page method, and does not create
    // archive/baseline.
    EXPECT_EQ(before, listBytes());
    EXPECT_TRUE(pages.log.empty());
    struct stat st;
    EXPECT_NE(0, ::stat((archive + "/baseline").c_str(), &st));

    // The same name in another case is another database.
    EXPECT_EQ(DataBaseListResult::Ok, editor.add("projects", archive).status);
}

TEST_F(DataBaseListEditorTest, AListThatCannotBeOpenedHasItsOwnMessage)
{
    // A folder at the list's path cannot be opened as the list file; add then reports
    // ListUnavailable, and remove reports RemoveFailed.
    ASSERT_EQ(0, ::mkdir(listPath.c_str(), 0777));
    const DataBaseListEditor::AddResult result = editor.add("Projects", projects);
    EXPECT_EQ(DataBaseListResult::ListUnavailable, result.status);
    EXPECT_TRUE(pages.log.empty());
    EXPECT_NE(database_list_message(DataBaseListResult::ListUnavailable),
              database_list_message(DataBaseListResult::NameExists));
    // The NameExists message is compared word for word.
    EXPECT_EQ("The database name is already exist,please change the name!",
              database_list_message(DataBaseListResult::NameExists));

    EXPECT_EQ(DataBaseListResult::RemoveFailed, editor.remove("Projects").status);
}

TEST_F(DataBaseListEditorTest, RemovingTheCurrentDatabaseClearsTheRepositoryAndMovesOn)
{
    // Pages: hidden default at 0, Projects at 1, Archive at 2; Projects is both current and open.
    pages.shown[0] = false;   // the default database is not shown
    ASSERT_EQ(DataBaseListResult::Ok, editor.add("Projects", projects).status);
    ASSERT_EQ(DataBaseListResult::Ok, editor.add("Archive", archive).status);
    pages.current = 1;
    pages.openDb = 1;
    pages.log.clear();

    DataBaseListEditor::RemoveResult result = editor.remove("Projects");
    EXPECT_EQ(DataBaseListResult::Ok, result.status);
    // Hide, then clear, then move the current page; since the default is hidden, the current moves
    // to Archive at 2 without collapsing roots.
    EXPECT_EQ((std::vector<std::string>{"hide 1", "clear", "current 2"}), pages.log);
    EXPECT_EQ(2, pages.current);
    EXPECT_FALSE(pages.collapsedAtLastChange);
    EXPECT_EQ("Archive|" + archive + "|\r\n", listBytes());

    pages.openDb = 2;
    pages.log.clear();
    result = editor.remove("Archive");
    // Archive was the last shown page, so the current becomes -1 and the list file is left empty.
    EXPECT_EQ((std::vector<std::string>{"hide 2", "clear", "current -1"}), pages.log);
    EXPECT_EQ(-1, pages.current);
    EXPECT_EQ("", listBytes());
    // Folders and their files stay.
    struct stat st;
    EXPECT_EQ(0, ::stat((projects + "/baseline").c_str(), &st));
}

TEST_F(DataBaseListEditorTest, RemovingARowWhoseFolderIsGoneChangesNoPage)
{
    pages.shown[0] = false;
    ASSERT_EQ(DataBaseListResult::Ok, editor.add("Projects", projects).status);
    pages.current = 1;
    // Adds a row by hand with no page behind it and a location that does not exist.
    ASSERT_TRUE(writeFileBytes(listPath, listBytes() + "Gone|" + elsewhere.file("gone") + "|\r\n"));
    ASSERT_EQ(2u, editor.rows().size());
    pages.log.clear();

    // Only the row leaves the list; no page is hidden or made current, so the log stays empty and
    // page 1 remains current.
    EXPECT_EQ(DataBaseListResult::Ok, editor.remove("Gone").status);
    EXPECT_TRUE(pages.log.empty());
    EXPECT_EQ(1, pages.current);
    EXPECT_EQ("Projects|" + projects + "|\r\n", listBytes());
}

}  // namespace
