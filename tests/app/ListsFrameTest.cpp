// Edit File List, Lock, UnLock and Edit DataBase List through the main frame's actions.
#include "AppTestSupport.h"
#include "BaselineFiles.h"
#include "CBaseLineFile.h"
#include "CEdit_DataBaseList.h"
#include "CMainFrame.h"
#include "CMemoView.h"
#include "CMyTabCtrl.h"
#include "CReportView.h"
#include "CTaskPanel.h"
#include "CommandActions.h"
#include "CommandIds.h"
#include "ScriptedPrompt.h"
#include "StatusPane.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Selects every row whose first column equals name; a name that is not present selects nothing.
void selectRowNamed(QTableWidget* list, const QString& name)
{
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->item(row, 0)->text() == name)
            list->selectRow(row);
    }
}

// Creates db/baseline, opens the store for name and appends one record per file with memo "memo",
// passing revision, which starts at 1. An ASSERT here ends only this helper, not the calling test.
void makeStore(const std::string& db, RepositoryKind kind, const std::string& name,
               const std::vector<std::string>& files = {})
{
    std::filesystem::create_directories(db + "/baseline");
    mylib_dbm store(repository_base_path(db, kind, name).c_str());
    ASSERT_TRUE(store.is_open());
    int32_t revision = 1;
    for (const std::string& file : files)
        ASSERT_EQ(DBM_OK, store.appendrecord("x", 1, file.c_str(), "memo", nullptr, revision));
}

// Number of records the store name still holds, read through TempHome::records.
size_t liveVersions(const std::string& db, RepositoryKind kind, const std::string& name)
{
    return TempHome::records(db, kind, name).size();
}

// Adds the folders second and third under home; they are made when the fixture is built, after
// FrameTest has set up home.
class ListsFrameTest : public FrameTest {
protected:
    ScriptedPrompt prompt;
    std::string second = home.makeFolder("second");
    std::string third = home.makeFolder("third");

    std::string listPath() const { return home.path("conf/database.list"); }
    // Each test builds its frame after writing its files, since the frame reads them when it is
    // constructed.
    std::unique_ptr<CMainFrame> makeFrame() { return std::make_unique<CMainFrame>(Home(home.root()), 1); }

    // Opens a baseline of the current database's page on its BaseLine tab.
    static void openBaseline(CMainFrame& frame, const QString& name)
    {
        // currentPage is the page of the current database; index 1 is its BaseLine tab.
        CMyTabCtrl* page = frame.currentPage();
        ASSERT_NE(page, nullptr);
        page->setCurrentIndex(1);
        QTreeWidgetItem* item = findItem(page->baselineTree(), name);
        ASSERT_NE(item, nullptr);
        page->baselineTree()->setCurrentItem(item);
        // Making the item current must open the baseline as the frame's repository.
        ASSERT_TRUE(frame.openRepository().isOpen());
    }
    // Adds the folder `third` as database "Third" through Edit DataBase List.
    void addThird(CMainFrame& frame)
    {
        // The asker is replaced, so Add takes the entry Third at folder third without asking
        // anything; OK then applies the change.
        auto shown = whenShown<CEdit_DataBaseList>([this](CEdit_DataBaseList* dialog) {
            dialog->setDataBaseAsker([this](QWidget*) { return DataBaseEntry{"Third", third}; });
            dialog->addButton()->click();
            dialog->okButton()->click();
        });
        frame.commands()->action(cmd::EditDataBaseList)->trigger();
        // Checks that the dialog really appeared and its script ran.
        ASSERT_TRUE(*shown);
    }
};

// The baseline holds report.doc and notes.doc, and its list file names only report.doc. Deleting
// that row must drop the name from the list file and remove its version from the store and from
// the open view.
TEST_F(ListsFrameTest, DeletingAListedNameRemovesItsVersionFromTheOpenBaseline)
{
    makeStore(data(), RepositoryKind::Baseline, "release", {"report.doc", "notes.doc"});
    ASSERT_EQ(0, AppendToBaselineList(baseline_list_path(data(), "release"), "report.doc"));
    auto frame = makeFrame();
    openBaseline(*frame, QStringLiteral("release"));
    ASSERT_EQ(2, frame->reportView()->reportModel()->rowCount());
    ASSERT_TRUE(enabled(*frame, cmd::EditFileList));

    auto shown = whenShown<CBaseLineFile>([](CBaseLineFile* dialog) {
        // The dialog shows the listed file without its extension, so the row is found as "report".
        selectRowNamed(dialog->list(), QStringLiteral("report"));
        dialog->deleteButton()->click();
        dialog->okButton()->click();
    });
    frame->commands()->action(cmd::EditFileList)->trigger();
    ASSERT_TRUE(*shown);

    // The list file is left empty, not removed.
    EXPECT_EQ("", readFileBytes(baseline_list_path(data(), "release")));
    EXPECT_EQ(1u, liveVersions(data(), RepositoryKind::Baseline, "release"));
    ASSERT_EQ(1, frame->reportView()->reportModel()->rowCount());
    EXPECT_EQ(QStringLiteral("notes.doc"), frame->reportView()->reportModel()->rowAt(0)->fileName);
    EXPECT_EQ(1u, frame->openRepository().records.size());
    // Files Count follows the one remaining record, while the current file pane and the memo view
    // are empty.
    EXPECT_EQ(QStringLiteral("Files Count:1"), frame->statusPane(2)->text());
    EXPECT_EQ(QStringLiteral("Current File:"), frame->statusPane(1)->text());
    EXPECT_TRUE(frame->memoView()->memo().isEmpty());
    EXPECT_TRUE(prompt.messages().isEmpty());
}

// The lock file alone carries the locked state; each step checks it, the tree image, and which of
// Lock, UnLock and Edit File List are enabled.
TEST_F(ListsFrameTest, LockAndUnLockFollowTheLockFile)
{
    makeStore(data(), RepositoryKind::Baseline, "release");
    auto frame = makeFrame();
    openBaseline(*frame, QStringLiteral("release"));
    CVersionTreeView* tree = frame->currentPage()->baselineTree();
    QTreeWidgetItem* item = findItem(tree, QStringLiteral("release"));
    const std::string lockFile = baseline_lock_path(data(), "release");
    EXPECT_TRUE(enabled(*frame, cmd::Lock));
    EXPECT_FALSE(enabled(*frame, cmd::UnLock));

    struct Step {
        int command;
        bool locked;
        CVersionTreeView::Image image;
    };
    // Lock, then UnLock, so the second step also shows that unlocking brings back the state before
    // the first.
    for (const Step& step : {Step{cmd::Lock, true, CVersionTreeView::Image::Locked},
                             Step{cmd::UnLock, false, CVersionTreeView::Image::Open}}) {
        SCOPED_TRACE(step.command);
        frame->commands()->action(step.command)->trigger();
        EXPECT_EQ(step.locked, fileExists(lockFile));
        EXPECT_EQ(step.image, tree->imageOf(item));
        EXPECT_EQ(!step.locked, enabled(*frame, cmd::Lock));
        EXPECT_EQ(step.locked, enabled(*frame, cmd::UnLock));
        // A locked baseline's file list cannot be edited.
        EXPECT_EQ(!step.locked, enabled(*frame, cmd::EditFileList));
    }

    // On the Version tab the three commands are off.
    frame->currentPage()->setCurrentIndex(0);
    // The tab change is followed by an explicit refresh before the command states are read.
    frame->updateCommandStates();
    for (int id : {cmd::EditFileList, cmd::Lock, cmd::UnLock})
        EXPECT_FALSE(enabled(*frame, id)) << id;
}

// Third holds a Version store "plans". Adding it must give it a task panel group, a page listing
// plans, a line in database.list, a baseline folder and an entry in repository.xml, without
// changing the current database.
TEST_F(ListsFrameTest, AnAddedDatabaseGetsAPageWithItsRepositories)
{
    makeStore(third, RepositoryKind::Version, "plans");
    auto frame = makeFrame();
    const int groups = frame->taskPanel()->groupCount();

    ASSERT_NO_FATAL_FAILURE(addThird(*frame));

    ASSERT_EQ(groups + 1, frame->taskPanel()->groupCount());
    const int index = frame->dataBaseCount() - 1;
    EXPECT_EQ("Third", frame->dataBase(index).name);
    EXPECT_TRUE(frame->isDataBaseShown(index));
    CMyTabCtrl* page = frame->dataBasePage(index);
    ASSERT_NE(page, nullptr);
    EXPECT_NE(findItem(page->versionTree(), QStringLiteral("plans")), nullptr);
    // The list line is the name, the folder and an empty third field, ending in CRLF.
    EXPECT_EQ("Third|" + third + "|\r\n", readFileBytes(listPath()));
    EXPECT_TRUE(std::filesystem::is_directory(third + "/baseline"));
    EXPECT_EQ(0, frame->state().currentDb);   // a database was current already
    EXPECT_NE(std::string::npos, readFileBytes(home.path("conf/repository.xml")).find("database_name=\"Third\""));
}

// With the default database hidden none is current, so Create Repository stays off until Third is
// added; Third then becomes current at index 1.
TEST_F(ListsFrameTest, AddingWhileNoDatabaseIsCurrentMakesItCurrent)
{
    home.writeConf("config.ini", "[Global]\nshow_default_database=0\n");
    auto frame = makeFrame();
    ASSERT_EQ(-1, frame->state().currentDb);
    ASSERT_FALSE(enabled(*frame, cmd::CreateRepository));

    ASSERT_NO_FATAL_FAILURE(addThird(*frame));

    EXPECT_EQ(1, frame->state().currentDb);
    EXPECT_EQ(third + "/", frame->state().dataRoot);
    CTaskPanelGroup* group = frame->taskPanel()->group(1);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isShown());
    EXPECT_TRUE(group->isExpanded());
    EXPECT_TRUE(group->isSpecial());
    CMyTabCtrl* page = frame->dataBasePage(1);
    // The new page starts with the root item of its version tree current.
    EXPECT_TRUE(page->versionTree()->isRoot(page->versionTree()->currentItem()));
    EXPECT_TRUE(enabled(*frame, cmd::CreateRepository));
}

// Starts every test with Second holding store "work" with one file, and with a list whose Gone
// line points at a folder that does not exist.
class ListsFrameRemoveTest : public ListsFrameTest {
protected:
    void SetUp() override
    {
        makeStore(second, RepositoryKind::Version, "work", {"a.doc"});
        home.writeConf("database.list",
                       "Second|" + second + "|\r\nGone|" + home.path("gone") + "|\r\n");
    }
    // Makes Second current with its repository "work" open.
    static void openSecond(CMainFrame& frame)
    {
        // Page 1 is Second, after the default at 0.
        CMyTabCtrl* page = frame.dataBasePage(1);
        ASSERT_NE(page, nullptr);
        page->versionTree()->setCurrentItem(findItem(page->versionTree(), QStringLiteral("work")));
        // Selecting work makes Second current and opens its store.
        ASSERT_EQ(1, frame.state().currentDb);
        ASSERT_TRUE(frame.openRepository().isOpen());
    }
    static void removeRow(CMainFrame& frame, const QString& name)
    {
        auto shown = whenShown<CEdit_DataBaseList>([name](CEdit_DataBaseList* dialog) {
            selectRowNamed(dialog->list(), name);
            dialog->deleteButton()->click();
            dialog->okButton()->click();
        });
        frame.commands()->action(cmd::EditDataBaseList)->trigger();
        ASSERT_TRUE(*shown);
    }
};

// Removing the current database goes back to the default: the repository closes, the report view
// and the first status pane empty, and only the Gone line stays in the list.
TEST_F(ListsFrameRemoveTest, RemovingTheCurrentDatabaseClosesItsRepositoryAndMovesToTheDefault)
{
    auto frame = makeFrame();
    openSecond(*frame);

    removeRow(*frame, QStringLiteral("Second"));
    EXPECT_FALSE(frame->isDataBaseShown(1));
    EXPECT_EQ(0, frame->state().currentDb);
    EXPECT_EQ(data() + "/", frame->state().dataRoot);
    EXPECT_FALSE(frame->openRepository().isOpen());
    EXPECT_EQ(0, frame->reportView()->reportModel()->rowCount());
    EXPECT_EQ(QStringLiteral("Current Repository:"), frame->statusPane(0)->text());
    EXPECT_TRUE(frame->taskPanel()->group(0)->isSpecial());
    EXPECT_FALSE(frame->taskPanel()->group(1)->isSpecial());
    EXPECT_EQ("Gone|" + home.path("gone") + "|\r\n", readFileBytes(listPath()));
    EXPECT_TRUE(std::filesystem::exists(second + "/work.cag"));   // the files stay
    EXPECT_EQ(std::string::npos, readFileBytes(home.path("conf/repository.xml")).find("Second"));
}

// With the default hidden, removing the only shown database leaves none current, an empty data
// root and every repository command off.
TEST_F(ListsFrameRemoveTest, RemovingTheLastShownDatabaseLeavesNoneCurrent)
{
    home.writeConf("config.ini", "[Global]\nshow_default_database=0\n");
    auto frame = makeFrame();
    openSecond(*frame);

    removeRow(*frame, QStringLiteral("Second"));
    EXPECT_EQ(-1, frame->state().currentDb);
    EXPECT_EQ("", frame->state().dataRoot);
    EXPECT_FALSE(frame->openRepository().isOpen());
    for (int id = cmd::FirstRepositoryCommand; id <= cmd::LastRepositoryCommand; ++id) {
        if (QAction* action = frame->commands()->action(id)) {
            EXPECT_FALSE(action->isEnabled()) << id;
        }
    }
}

// Gone is not a database of the frame, so removing its row only rewrites the list and leaves
// Second current and open.
TEST_F(ListsFrameRemoveTest, RemovingARowWhoseFolderIsGoneKeepsTheCurrentDatabase)
{
    home.writeConf("config.ini", "[Global]\nshow_default_database=0\n");
    auto frame = makeFrame();
    openSecond(*frame);

    removeRow(*frame, QStringLiteral("Gone"));
    EXPECT_EQ(1, frame->state().currentDb);
    EXPECT_TRUE(frame->isDataBaseShown(1));
    EXPECT_TRUE(frame->openRepository().isOpen());
    EXPECT_EQ("Second|" + second + "|\r\n", readFileBytes(listPath()));
}

}  // namespace
