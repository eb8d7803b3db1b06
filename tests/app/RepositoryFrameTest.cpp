// The database pages inside the main frame: trees across restarts, the current repository, the
// version report, and Create, Rename and Delete Repository through the frame's actions.
#include "AppTestSupport.h"
#include "BaselineFiles.h"
#include "CBaseLineFile.h"
#include "CMainFrame.h"
#include "CMemoView.h"
#include "CMyTabCtrl.h"
#include "CReportView.h"
#include "CTaskPanel.h"
#include "CommandActions.h"
#include "CommandIds.h"
#include "FileSizeLimit.h"
#include "PopupMenuIds.h"
#include "RevisionCounter.h"
#include "ScriptedPrompt.h"
#include "StatusPane.h"
#include "StoreFiles.h"
#include "VersionViewCommands.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

// One version to append to a store. Its name string is also written as its bytes, so checking a
// version out yields a file that holds its own name.
struct Version {
    std::string file;
    std::string memo;
    int32_t revision = 0;   // 0: stored without a number, as an old check-in left it
};

// Builds a tree node, so that the expected trees below can be written inline.
RepoNode node(std::string name, std::vector<RepoNode> children = {})
{
    return RepoNode{std::move(name), std::move(children)};
}

// Every test has a second database, "Second", listed in conf/database.list next to the default
// one. Its pages are dataBasePage(1), and its folder is `second`.
class RepositoryFrameTest : public FrameTest {
protected:
    // The folder is made as the member is initialised, before SetUp runs, so database.list names a
    // folder that exists.
    std::string second = home.makeFolder("second");

    // Each entry has the form "name|folder|" and ends in CRLF.
    void SetUp() override { home.writeConf("database.list", "Second|" + second + "|\r\n"); }

    // A firstStart of 1 makes the frame list the stores it finds in each database folder. A
    // firstStart of 0 makes it read conf/repository.xml, as the two rounds of the Latin-1 test
    // show.
    std::unique_ptr<CMainFrame> makeFrame(int firstStart = 0)
    {
        return std::make_unique<CMainFrame>(Home(home.root()), firstStart);
    }

    // Creates or opens the store files for `name` of the given kind. The baseline folder is always
    // made first, so Baseline stores can be created too. The versions are appended in the order
    // given, and each call must end in DBM_OK.
    static void makeStore(const std::string& db, RepositoryKind kind, const std::string& name,
                          const std::vector<Version>& versions = {})
    {
        std::filesystem::create_directories(db + "/baseline");
        mylib_dbm store(repository_base_path(db, kind, name).c_str());
        ASSERT_TRUE(store.is_open());
        for (const Version& v : versions) {
            // A local copy of the revision is passed, so anything appendrecord does with it leaves
            // `v` untouched.
            int32_t revision = v.revision;
            ASSERT_EQ(store.appendrecord(v.file.data(), static_cast<int64_t>(v.file.size()), v.file.c_str(),
                                         v.memo.c_str(), nullptr, revision),
                      DBM_OK);
        }
    }
};

// An empty name selects the root item, and any other name is looked up by its display text. Making
// the item current is what drives the frame's selection handling: it opens, closes or switches the
// repository.
void select(CVersionTreeView* tree, const QString& name)
{
    QTreeWidgetItem* item = name.isEmpty() ? tree->rootItem() : findItem(tree, name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    tree->setCurrentItem(item);
}

void focusIn(QWidget* widget)
{
    // The FocusIn event is sent directly instead of giving the widget real focus, so the test does
    // not depend on window activation on the offscreen platform. sendEvent delivers it
    // synchronously, so the frame has reacted by the time this returns.
    QFocusEvent event(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(widget, &event);
}

std::vector<std::string> panes(const CMainFrame& frame)
{
    // Pane 0 holds the current repository, pane 1 the focused file and pane 2 the count of files.
    return {frame.statusPane(0)->text().toStdString(), frame.statusPane(1)->text().toStdString(),
            frame.statusPane(2)->text().toStdString()};
}

// The three panes as they read when no repository is open: the labels with no value after them.
const std::vector<std::string> kEmptyPanes = {"Current Repository:", "Current File:", "Files Count:"};

// "file:revision" of every report row, in the order shown.
std::vector<std::string> rows(const CMainFrame& frame)
{
    std::vector<std::string> out;
    const CReportModel* model = frame.reportView()->reportModel();
    for (int i = 0; i < model->rowCount(); ++i) {
        const CReportModel::Row* row = model->rowAt(i);
        // Each row is read through rowAt in display order, so the vector shows newest first
        // whenever the report does.
        out.push_back(row->fileName.toStdString() + ":" + std::to_string(row->revision));
    }
    return out;
}

// Only commands that is_repository_command accepts are collected. A std::set makes the comparison
// with each case's expectation independent of the order the actions are stored in.
std::set<int> enabledRepositoryCommands(const CMainFrame& frame)
{
    std::set<int> ids;
    for (const auto& [id, action] : frame.commands()->all()) {
        if (is_repository_command(id) && action->isEnabled())
            ids.insert(id);
    }
    return ids;
}

std::vector<int> actionIds(const QMenu* menu)
{
    std::vector<int> ids;
    // idOf maps each popup action back to its command id. This also works for popup items that are
    // QActions of their own, as shown in PopupMenusShowTheirOwnCaptions….
    for (const QAction* a : menu->actions())
        ids.push_back(CommandActions::idOf(a));
    return ids;
}

// Answers the next name dialog as a user would: types the name and presses OK (or CANCEL).
void answerNameDialog(const QString& name, bool accept = true)
{
    // This must be called before the command is triggered, because the command runs the dialog
    // modally. The handler answers the dialog from inside that run, and the click ends it.
    whenShown<CCreateRepository>([name, accept](CCreateRepository* dialog) {
        dialog->nameEdit()->setText(name);
        (accept ? dialog->okButton() : dialog->cancelButton())->click();
    });
}

// Reads the file on disk rather than the frame's trees, to prove what was written. A failed load
// is only an EXPECT failure, so the test goes on comparing whatever tree() returns.
std::vector<RepoNode> readTrees(const std::string& path, const std::string& database, RepositoryKind kind)
{
    RepositoryXml xml;
    EXPECT_EQ(xml.load(path), RepositoryXml::Status::Ok);
    return xml.tree(database, kind).repositories;
}

}  // namespace

TEST_F(RepositoryFrameTest, FirstStartListsTheStoresAndTheTreesSurviveARestart)
{
    // The stores are made in the order b, a, and notes.txt is no store at all. The first-start
    // listing still shows default, a, b, and it leaves the text file out.
    makeStore(data(), RepositoryKind::Version, "b");
    makeStore(data(), RepositoryKind::Version, "a");
    writeFileBytes(data() + "/notes.txt", "x");
    makeStore(second, RepositoryKind::Version, "x");
    makeStore(second, RepositoryKind::Baseline, "y");
    ScriptedPrompt prompt;

    auto frame = makeFrame(1);
    CMyTabCtrl* page0 = frame->dataBasePage(0);
    CMyTabCtrl* page1 = frame->dataBasePage(1);
    ASSERT_NE(page1, nullptr);
    EXPECT_EQ(page0->databaseName(), "Default DataBase");
    EXPECT_EQ(page1->databaseName(), "Second");
    // Task panel group 1 carries the second database's page.
    EXPECT_EQ(frame->taskPanel()->group(1)->item(), page1);
    EXPECT_EQ(page0->versionTree()->repositories(), (std::vector<RepoNode>{node("default"), node("a"), node("b")}));
    // Only the default database shows a "default" repository for both kinds without one being
    // made. The second database lists just the stores it holds.
    EXPECT_EQ(page0->baselineTree()->repositories(), std::vector<RepoNode>{node("default")});
    EXPECT_EQ(page1->versionTree()->repositories(), std::vector<RepoNode>{node("x")});
    EXPECT_EQ(page1->baselineTree()->repositories(), std::vector<RepoNode>{node("y")});

    // New repositories nest below the selected one, and the file follows at once, so a program
    // that is killed now loses nothing.
    const std::string xmlPath = home.path("conf/repository.xml");
    select(page0->versionTree(), "a");
    answerNameDialog("nested");
    trigger(*frame, cmd::CreateRepository);
    // The XML is read while the frame is still alive, so the nesting must already have been
    // written by the command itself.
    EXPECT_EQ(readTrees(xmlPath, "Default DataBase", RepositoryKind::Version),
              (std::vector<RepoNode>{node("default"), node("a", {node("nested")}), node("b")}));
    select(page1->versionTree(), "x");
    answerNameDialog("z");
    trigger(*frame, cmd::CreateRepository);
    EXPECT_EQ(readTrees(xmlPath, "Second", RepositoryKind::Version), std::vector<RepoNode>{node("x", {node("z")})});
    EXPECT_TRUE(prompt.calls().isEmpty());

    // The trees are indexed by database and by kind. This relies on Version and Baseline
    // converting to 0 and 1.
    std::vector<RepoNode> before[2][2];
    for (int db = 0; db < 2; ++db)
        for (RepositoryKind k : {RepositoryKind::Version, RepositoryKind::Baseline})
            before[db][static_cast<int>(k)] = frame->dataBasePage(db)->tree(k)->repositories();
    // Destroying the frame ends the run. A frame built next counts as a later start.
    frame.reset();

    // After one run is_first_start reports 0. The restarted frame therefore reads its trees back
    // from repository.xml and does not list the folders again.
    ASSERT_EQ(is_first_start(Home(home.root())), 0);
    auto again = makeFrame(0);
    for (int db = 0; db < 2; ++db)
        for (RepositoryKind k : {RepositoryKind::Version, RepositoryKind::Baseline})
            EXPECT_EQ(again->dataBasePage(db)->tree(k)->repositories(), before[db][static_cast<int>(k)]) << db;
    EXPECT_TRUE(prompt.calls().isEmpty());
}

TEST_F(RepositoryFrameTest, SelectLeaveFocusAndTabChangeFollowThePagesDatabase)
{
    // Both versions in "docs" are stored without a number. The counter gives them 1 and 2 in store
    // order, and leaves 3 as the next free value (see globalId below).
    makeStore(data(), RepositoryKind::Version, "docs", {{"a.txt", "m1", 0}, {"b.txt", "m2", 0}});
    makeStore(second, RepositoryKind::Version, "docs", {{"c.txt", "m3", 7}});
    // The stores of the second database already carry revisions 7 and 8. The counter therefore
    // still holds 3 at the end of the test.
    makeStore(second, RepositoryKind::Baseline, "plan", {{"p.txt", "", 8}});
    auto frame = makeFrame();
    CMyTabCtrl* page0 = frame->dataBasePage(0);
    CMyTabCtrl* page1 = frame->dataBasePage(1);
    ASSERT_EQ(frame->state().currentDb, 0);
    // The task panel group of the current database is the special one.
    EXPECT_TRUE(frame->taskPanel()->group(0)->isSpecial());

    // Selecting a repository opens it and numbers its old versions from the counter.
    select(page0->versionTree(), "docs");
    EXPECT_EQ(panes(*frame), (std::vector<std::string>{"Current Repository:docs", "Current File:", "Files Count:2"}));
    // Rows are newest first, so b.txt, appended second and numbered 2, comes before a.txt.
    EXPECT_EQ(rows(*frame), (std::vector<std::string>{"b.txt:2", "a.txt:1"}));
    const OpenRepository& open = frame->openRepository();
    EXPECT_TRUE(open.isOpen());
    EXPECT_EQ(open.dbIndex, 0);
    EXPECT_EQ(open.dbFolder, data());
    EXPECT_EQ(open.kind, RepositoryKind::Version);
    EXPECT_EQ(open.name, "docs");
    EXPECT_EQ(frame->globalId(), 3);
    // openItem is the tree item whose store is open. Closing the store clears it.
    EXPECT_EQ(page0->versionTree()->openItem(), findItem(page0->versionTree(), "docs"));

    // Leaving for the root closes it.
    select(page0->versionTree(), "");
    EXPECT_FALSE(frame->openRepository().isOpen());
    EXPECT_EQ(panes(*frame), kEmptyPanes);
    EXPECT_TRUE(rows(*frame).empty());
    EXPECT_EQ(page0->versionTree()->openItem(), nullptr);

    // Focus in another database's tree makes it current; nothing was selected there yet.
    select(page0->versionTree(), "docs");
    focusIn(page1->versionTree());
    EXPECT_EQ(frame->state().currentDb, 1);
    // dataRoot ends in a slash, while the dbFolder of the open repository does not (compare with
    // the next check).
    EXPECT_EQ(frame->state().dataRoot, second + "/");
    EXPECT_TRUE(frame->taskPanel()->group(1)->isSpecial());
    EXPECT_FALSE(frame->taskPanel()->group(0)->isSpecial());
    EXPECT_FALSE(frame->openRepository().isOpen());
    EXPECT_EQ(panes(*frame), kEmptyPanes);
    EXPECT_EQ(page0->versionTree()->openItem(), nullptr);

    select(page1->versionTree(), "docs");
    EXPECT_EQ(frame->openRepository().dbFolder, second);
    EXPECT_EQ(rows(*frame), std::vector<std::string>{"c.txt:7"});
    EXPECT_EQ(panes(*frame)[2], "Files Count:1");

    // A tab change on the other page opens that page's repository in that page's database.
    page0->setCurrentIndex(1);
    EXPECT_EQ(frame->state().currentDb, 0);
    EXPECT_EQ(frame->state().dataRoot, data() + "/");
    EXPECT_FALSE(frame->openRepository().isOpen());
    select(page0->baselineTree(), "default");
    EXPECT_EQ(frame->openRepository().kind, RepositoryKind::Baseline);
    EXPECT_EQ(frame->openRepository().dbFolder, data());
    EXPECT_EQ(panes(*frame)[0], "Current Repository:default");

    // A selection in the other page's tree switches the database before it opens anything.
    select(page1->baselineTree(), "plan");
    EXPECT_EQ(frame->state().currentDb, 1);
    EXPECT_EQ(frame->state().dataRoot, second + "/");
    EXPECT_EQ(frame->openRepository().dbIndex, 1);
    // The base path of a baseline is the database folder, then "/baseline/", then the name. The
    // extensions .cir and .cag are added to it.
    EXPECT_EQ(frame->openRepository().basePath(), second + "/baseline/plan");
    EXPECT_EQ(rows(*frame), std::vector<std::string>{"p.txt:8"});

    // Focus inside the current database changes nothing; focus back on the first page opens the
    // repository last selected there, and its versions keep the numbers they were given.
    page1->setCurrentIndex(1);
    focusIn(page1->baselineTree());
    EXPECT_EQ(frame->openRepository().name, "plan");
    // Page 0 goes back to its version tab, which reopens docs, the repository last selected in
    // that tree. Its rows still read 2 and 1 and are not numbered again.
    page0->setCurrentIndex(0);
    EXPECT_EQ(frame->openRepository().name, "docs");
    EXPECT_EQ(frame->openRepository().dbIndex, 0);
    EXPECT_EQ(rows(*frame), (std::vector<std::string>{"b.txt:2", "a.txt:1"}));
    int32_t counter = 0;
    // ReadGlobalId returns 0 on success. The stored counter is still 3, so reopening docs drew no
    // new numbers.
    ASSERT_EQ(ReadGlobalId(home.path("conf/globalid"), counter), 0);
    EXPECT_EQ(counter, 3);
}

TEST_F(RepositoryFrameTest, ReportFocusShowsTheMemoAndDoubleClickViewsTheRowClicked)
{
    makeStore(data(), RepositoryKind::Version, "docs", {{"a.txt", "first memo", 1}, {"b.txt", "second\nmemo", 2}});
    auto frame = makeFrame();
    select(frame->dataBasePage(0)->versionTree(), "docs");
    CReportView* report = frame->reportView();
    // Finds the record id of a file in the open repository, or returns -1 when no record has that
    // name.
    const auto idOf = [&](const std::string& file) {
        for (const dbm_entry& r : frame->openRepository().records)
            if (file == r.fname)
                return r.id;
        return -1;
    };
    // File commands stay off until a report row has been focused.
    EXPECT_FALSE(frame->commands()->action(cmd::ViewFile)->isEnabled());

    // focusRecord returns true when the id is found. It shows that version's memo and puts the
    // file name into pane 1.
    ASSERT_TRUE(report->focusRecord(idOf("a.txt")));
    EXPECT_EQ(frame->memoView()->memo(), "first memo");
    EXPECT_EQ(frame->statusPane(1)->text(), "Current File:a.txt");
    EXPECT_TRUE(frame->commands()->action(cmd::ViewFile)->isEnabled());
    EXPECT_TRUE(frame->commands()->action(cmd::DeleteFile)->isEnabled());

    std::optional<qint32> viewed;
    // View File runs for real now: it hands the extracted file to a stand-in for the desktop.
    ScriptedPrompt prompt;
    frame->versionViewCommands()->setOpener([](const QString&) { return true; });
    // This slot is connected after the frame's own handler, so it runs after that handler. It
    // records the row focused at that moment: the double click must focus the row it hit before it
    // runs View File.
    QObject::connect(frame->commands()->action(cmd::ViewFile), &QAction::triggered, frame.get(),
                     [&] { viewed = report->focusedRecordId(); });
    // Row b is double-clicked while a is still focused, so any id recorded other than b's would
    // mean the wrong row was viewed.
    const int rowB = report->reportModel()->rowOfId(idOf("b.txt"));
    emit report->doubleClicked(report->reportModel()->index(rowB, CReportModel::ColFileName));
    EXPECT_EQ(viewed, idOf("b.txt"));
    EXPECT_EQ(frame->memoView()->memo(), "second\nmemo");

    EXPECT_EQ(actionIds(frame->popupMenu(popup_menu::VersionReport)),
              (std::vector<int>{cmd::CheckOut, cmd::GetLatestVersion, cmd::ViewFile, cmd::AddMemo, cmd::ViewChangeLog,
                                cmd::Find, cmd::FindNext, cmd::EditWatchList, cmd::DeleteFile, cmd::MoveFile,
                                cmd::SendByEMail}));

    // Another repository starts with an empty memo and no focused version.
    select(frame->dataBasePage(0)->versionTree(), "default");
    EXPECT_EQ(frame->memoView()->memo(), "");
    EXPECT_FALSE(frame->commands()->action(cmd::ViewFile)->isEnabled());
}

TEST_F(RepositoryFrameTest, CreateRenameAndDeleteThroughTheActions)
{
    ScriptedPrompt prompt;
    auto frame = makeFrame();
    CMyTabCtrl* page = frame->dataBasePage(0);
    CVersionTreeView* tree = page->versionTree();
    const std::string xmlPath = home.path("conf/repository.xml");

    // From the root the new repository is top level, and its store appears as data()/docs.cag.
    select(tree, "");
    answerNameDialog("docs");
    trigger(*frame, cmd::CreateRepository);
    EXPECT_TRUE(fileExists(data() + "/docs.cag"));
    EXPECT_EQ(tree->repositories(), (std::vector<RepoNode>{node("default"), node("docs")}));
    EXPECT_TRUE(prompt.calls().isEmpty());

    // The same name again is refused; in the BaseLine tab it is another folder.
    answerNameDialog("docs");
    trigger(*frame, cmd::CreateRepository);
    EXPECT_EQ(prompt.messageTexts(), QStringList{"Repository docs already exist,please change another name!"});
    EXPECT_EQ(prompt.messages().value(0).caption, "ERROR!");
    EXPECT_EQ(tree->repositories().size(), 2u);
    prompt.clear();
    // Tab 1 is the baseline tree. Baseline stores live under data()/baseline, so "docs" is free
    // there.
    page->setCurrentIndex(1);
    answerNameDialog("docs");
    // A new baseline opens its file list at once, so that its pre-defined files can be named.
    std::string listShown;
    // This is set up before the trigger, because the file-list dialog opens within the same
    // command, after the name dialog. The store file must already exist when the list opens. The
    // name asker gives "plan" without a prompt, Add takes it, and OK saves the list.
    auto listed = whenShown<CBaseLineFile>([&](CBaseLineFile* dialog) {
        EXPECT_TRUE(fileExists(data() + "/baseline/docs.cag"));
        listShown = dialog->windowTitle().toStdString() + "|" + dialog->baselineName().toStdString() + "|" +
                    dialog->listPath();
        dialog->setNameAsker([](QWidget*) { return std::optional<QString>(QStringLiteral("plan")); });
        dialog->addButton()->click();
        dialog->okButton()->click();
    });
    trigger(*frame, cmd::CreateRepository);
    ASSERT_TRUE(*listed);
    EXPECT_EQ(listShown, "Edit BaseLine File List|docs|" + baseline_list_path(data(), "docs"));
    // The saved list holds the one name that was added.
    EXPECT_EQ(readFileBytes(baseline_list_path(data(), "docs")), "plan\r\r\n");
    EXPECT_TRUE(prompt.calls().isEmpty());
    // A refused name opens nothing.
    answerNameDialog("docs");
    trigger(*frame, cmd::CreateRepository);
    EXPECT_EQ(prompt.messageTexts(), QStringList{"Repository docs already exist,please change another name!"});
    // With no modal widget left, no file-list dialog was opened for the refused name.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    prompt.clear();
    page->setCurrentIndex(0);

    // A cancelled dialog changes nothing; a created child does not change the open repository.
    select(tree, "docs");
    answerNameDialog("never", false);
    trigger(*frame, cmd::CreateRepository);
    // Cancelling the name dialog creates no store.
    EXPECT_FALSE(fileExists(data() + "/never.cag"));
    answerNameDialog("child");
    trigger(*frame, cmd::CreateRepository);
    // The child nests under docs, the selected repository, while docs stays the open one.
    EXPECT_EQ(tree->repositories(), (std::vector<RepoNode>{node("default"), node("docs", {node("child")})}));
    EXPECT_EQ(frame->openRepository().name, "docs");

    // Rename: a top-level name in any case is refused, another name moves the store and opens it.
    answerNameDialog("DOCS");
    trigger(*frame, cmd::RenameRepository);
    EXPECT_EQ(prompt.messageTexts(), QStringList{"Repository DOCS already exist,please change another name!"});
    prompt.clear();
    answerNameDialog("manual");
    trigger(*frame, cmd::RenameRepository);
    EXPECT_TRUE(prompt.calls().isEmpty());
    // Renaming moves the store files to the new name, reopens the store under that name, updates
    // pane 0 and writes the XML. The child stays nested under the new name.
    EXPECT_FALSE(fileExists(data() + "/docs.cag"));
    EXPECT_TRUE(fileExists(data() + "/manual.cag"));
    EXPECT_EQ(frame->openRepository().name, "manual");
    EXPECT_EQ(frame->statusPane(0)->text(), "Current Repository:manual");
    EXPECT_EQ(readTrees(xmlPath, "Default DataBase", RepositoryKind::Version),
              (std::vector<RepoNode>{node("default"), node("manual", {node("child")})}));

    // A store of the new name that the tree does not show is never overwritten.
    makeStore(data(), RepositoryKind::Version, "old", {{"kept.txt", "keep me", 5}});
    const std::string oldBytes = readFileBytes(data() + "/old.cag") + readFileBytes(data() + "/old.cir");
    const std::string manualBytes = readFileBytes(data() + "/manual.cag") + readFileBytes(data() + "/manual.cir");
    answerNameDialog("old");
    trigger(*frame, cmd::RenameRepository);
    EXPECT_EQ(prompt.messageTexts(), QStringList{"Repository old already exist,please change another name!"});
    prompt.clear();
    EXPECT_EQ(readFileBytes(data() + "/old.cag") + readFileBytes(data() + "/old.cir"), oldBytes);
    EXPECT_EQ(readFileBytes(data() + "/manual.cag") + readFileBytes(data() + "/manual.cir"), manualBytes);
    EXPECT_EQ(findItem(tree, "manual")->text(0), "manual");

    // "default" of the default database keeps its name, even when the command is called directly.
    select(tree, "default");
    // Rename is off for "default". Calling the methods directly must still refuse, with rename's
    // message first and then delete's.
    EXPECT_FALSE(frame->commands()->action(cmd::RenameRepository)->isEnabled());
    frame->renameRepository();
    frame->deleteRepository();
    EXPECT_EQ(prompt.messageTexts(), (QStringList{"Can not rename \"default\" repository!",
                                                  "Can not delete \"default\" repository!"}));
    prompt.clear();

    // Delete asks first; Cancel keeps everything.
    select(tree, "manual");
    ASSERT_EQ(frame->openRepository().name, "manual");
    // The prompt answers Cancel to the confirmation. The single WARNING! message is that question,
    // and the store stays on disk.
    prompt.answer(Prompt::Answer::Cancel);
    trigger(*frame, cmd::DeleteRepository);
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "WARNING!");
    EXPECT_EQ(prompt.messages()[0].text, "Do you sure delete manual repository? if you do, the files in this "
                                         "repository will be deleted too!");
    EXPECT_TRUE(fileExists(data() + "/manual.cag"));
    prompt.clear();

    // OK closes the open store, deletes it and keeps its child, whose store stays on disk.
    trigger(*frame, cmd::DeleteRepository);
    EXPECT_EQ(prompt.messageTexts().size(), 1);
    EXPECT_FALSE(fileExists(data() + "/manual.cag"));
    EXPECT_FALSE(fileExists(data() + "/manual.cir"));
    EXPECT_TRUE(fileExists(data() + "/child.cag"));
    EXPECT_NE(frame->openRepository().name, "manual");
    EXPECT_EQ(tree->repositories(), (std::vector<RepoNode>{node("default"), node("child")}));
    // The file on disk matches the tree exactly after the delete.
    EXPECT_EQ(readTrees(xmlPath, "Default DataBase", RepositoryKind::Version), tree->repositories());

    // The root is no repository: Delete and Rename say nothing and do nothing.
    prompt.clear();
    select(tree, "");
    // The root has no repository behind it, so both methods return without a message.
    frame->deleteRepository();
    frame->renameRepository();
    EXPECT_TRUE(prompt.calls().isEmpty());
}

TEST_F(RepositoryFrameTest, CommandStatesFollowTheSelectionAndTheLock)
{
    makeStore(data(), RepositoryKind::Version, "docs", {{"a.txt", "", 1}});
    makeStore(data(), RepositoryKind::Baseline, "plan", {{"p.txt", "", 2}});
    makeStore(data(), RepositoryKind::Baseline, "free");
    makeStore(second, RepositoryKind::Version, "default");
    // LockBaseline returns 0 on success. plan is locked before the frame starts.
    ASSERT_EQ(LockBaseline(data(), "plan"), 0);
    ScriptedPrompt prompt;
    auto frame = makeFrame();

    // `report` holds the commands for a focused row. `readOnlyReport` holds those a locked
    // baseline still allows. `versionRepo` holds the commands for an ordinary repository.
    // `defaultRepo` is the same set without Delete and Rename.
    const std::set<int> report = {cmd::DeleteFile, cmd::MoveFile, cmd::ViewFile, cmd::AddMemo, cmd::ViewChangeLog,
                                  cmd::CheckOut, cmd::GetLatestVersion, cmd::SendByEMail};
    const std::set<int> readOnlyReport = {cmd::ViewFile, cmd::ViewChangeLog, cmd::CheckOut, cmd::GetLatestVersion,
                                          cmd::SendByEMail};
    const std::set<int> versionRepo = {cmd::CreateRepository, cmd::DeleteRepository, cmd::RenameRepository,
                                       cmd::AddFile, cmd::AddMultipleFile, cmd::Find, cmd::FindNext};
    const std::set<int> defaultRepo = {cmd::CreateRepository, cmd::AddFile, cmd::AddMultipleFile, cmd::Find,
                                       cmd::FindNext};
    // Returns the union of the two sets. `a` is taken by value, so the named sets stay unchanged.
    const auto with = [](std::set<int> a, const std::set<int>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    // Each case names a database, a tab, an item to select and whether a row is focused, together
    // with the exact set of repository commands that must be enabled. Take the locked plan: it
    // gets no Add, Delete or Lock, it gets UnLock, and a focused row adds only the read-only
    // report commands.
    const struct {
        int db;
        int tab;
        const char* item;      // "" the root
        bool focusRow;
        std::set<int> enabled;
    } cases[] = {
        {0, 0, "", false, {cmd::CreateRepository}},
        {0, 0, "default", false, defaultRepo},
        {0, 0, "docs", false, versionRepo},
        {0, 0, "docs", true, with(versionRepo, report)},
        {1, 0, "default", false, versionRepo},
        {0, 1, "default", false, with(defaultRepo, {cmd::EditFileList, cmd::Lock})},
        {0, 1, "free", false, with(versionRepo, {cmd::EditFileList, cmd::Lock})},
        {0, 1, "plan", false, {cmd::CreateRepository, cmd::Find, cmd::FindNext, cmd::UnLock}},
        {0, 1, "plan", true, with({cmd::CreateRepository, cmd::Find, cmd::FindNext, cmd::UnLock}, readOnlyReport)},
    };
    for (const auto& c : cases) {
        CMyTabCtrl* page = frame->dataBasePage(c.db);
        page->setCurrentIndex(c.tab);
        // The focus comes first, so the page's database is current before the selection opens
        // anything in it.
        focusIn(page->currentTree());
        select(page->currentTree(), QString::fromLatin1(c.item));
        if (c.focusRow) {
            // The first record of the open store is focused. This needs the repository to hold at
            // least one version, which the stores in the focusRow cases do.
            ASSERT_TRUE(frame->reportView()->focusRecord(frame->openRepository().records.at(0).id));
        }
        EXPECT_EQ(enabledRepositoryCommands(*frame), c.enabled) << c.db << " " << c.tab << " " << c.item;
    }

    // A locked baseline is refused even when Delete is called directly.
    frame->deleteRepository();
    EXPECT_EQ(prompt.messageTexts(), QStringList{"Repository plan is locked!"});
    EXPECT_TRUE(fileExists(data() + "/baseline/plan.cag"));

    // The popup menus are made of the same actions as the menu bar.
    EXPECT_EQ(actionIds(frame->popupMenu(popup_menu::RepositoryRoot)), std::vector<int>{cmd::CreateRepository});
    EXPECT_EQ(actionIds(frame->popupMenu(popup_menu::VersionRepository)),
              (std::vector<int>{cmd::CreateRepository, cmd::RenameRepository, cmd::DeleteRepository, cmd::AddFile,
                                cmd::Find, cmd::FindNext, cmd::EditWatchList}));
    EXPECT_EQ(actionIds(frame->popupMenu(popup_menu::Baseline)),
              (std::vector<int>{cmd::CreateRepository, cmd::DeleteRepository, cmd::AddFile, cmd::Find, cmd::FindNext,
                                cmd::EditFileList, cmd::Lock, cmd::UnLock, cmd::EditWatchList}));
    EXPECT_EQ(frame->popupMenu(popup_menu::DefaultVersionRepository)->actions().at(0),
              frame->commands()->action(cmd::CreateRepository));
}

TEST_F(RepositoryFrameTest, PopupMenusShowTheirOwnCaptionsAndRunTheMenuBarsCommands)
{
    makeStore(data(), RepositoryKind::Version, "docs", {{"a.txt", "", 1}});
    auto frame = makeFrame();
    // Joins the visible captions of a popup's actions with " | ", so that a whole menu can be
    // compared as a single string.
    const auto captions = [&](int menuId) {
        QStringList out;
        for (const QAction* a : frame->popupMenu(menuId)->actions())
            out << a->text();
        return out.join(" | ").toStdString();
    };
    const struct {
        int menu;
        const char* items;
    } menus[] = {
        {popup_menu::RepositoryRoot, "&Create Repository"},
        {popup_menu::DefaultVersionRepository,
         "&Create Repository | &Add File... | &Find... | Find &Next | &Edit Watch List"},
        {popup_menu::VersionRepository,
         "&Create Repository | &Rename Repository | &Delete Repository | &Add File... | &Find... | Find &Next | "
         "&Edit Watch List"},
        {popup_menu::DefaultBaseline,
         "&Create Repository | &Add File... | &Find... | Find &Next | Edi&t File List | &Lock | &UnLock | "
         "&Edit Watch List"},
        {popup_menu::Baseline,
         "&Create Repository | &Delete Repository | &Add File... | &Find... | Find &Next | Edi&t File List | "
         "&Lock | &UnLock | &Edit Watch List"},
        {popup_menu::VersionReport,
         "&Check Out | &Get Latest Version | &View File... | &Add Memo | V&iew Change Log | &Find... | Find &Next | "
         "&Edit Watch List | &Delete... | &Move... | &Send By E-Mail"},
    };
    // Popup captions differ from the menu bar's: for example, "&Add File..." in a popup against
    // "&Add File" in the menu bar.
    for (const auto& m : menus)
        EXPECT_EQ(captions(m.menu), m.items) << m.menu;
    // The menu bar keeps its own captions.
    for (const auto& [id, text] : std::vector<std::pair<int, const char*>>{{cmd::AddFile, "&Add File"},
                                                                         {cmd::Find, "&Find"},
                                                                         {cmd::EditFileList, "&Edit File List"},
                                                                         {cmd::ViewFile, "&View File"},
                                                                         {cmd::DeleteFile, "&Delete"},
                                                                         {cmd::MoveFile, "&Move"},
                                                                         {cmd::SendByEMail, "S&end By E-Mail"}})
        EXPECT_EQ(frame->commands()->action(id)->text().toStdString(), text) << id;

    // A popup item with a caption of its own runs the command's one handler and follows its one
    // enable rule.
    select(frame->dataBasePage(0)->versionTree(), "docs");
    // Index 2 of the report popup is the View File item. It is a QAction of its own, yet idOf
    // still maps it to cmd::ViewFile.
    QAction* viewItem = frame->popupMenu(popup_menu::VersionReport)->actions().at(2);
    QAction* view = frame->commands()->action(cmd::ViewFile);
    ASSERT_NE(viewItem, view);
    EXPECT_EQ(CommandActions::idOf(viewItem), cmd::ViewFile);
    int ran = 0;
    // The count is taken on the triggered signal of the menu bar action. ran == 1 therefore shows
    // that the popup item goes through that action.
    QObject::connect(view, &QAction::triggered, frame.get(), [&] { ++ran; });
    EXPECT_FALSE(view->isEnabled());
    // The popup item's enabled state follows the command's rule: off with no focused row, and on
    // once a row is focused.
    EXPECT_FALSE(viewItem->isEnabled());
    ASSERT_TRUE(frame->reportView()->focusRecord(frame->openRepository().records.at(0).id));
    EXPECT_TRUE(view->isEnabled());
    EXPECT_TRUE(viewItem->isEnabled());
    // The opener reports success without opening anything, so the command can run to its end.
    frame->versionViewCommands()->setOpener([](const QString&) { return true; });
    viewItem->trigger();
    EXPECT_EQ(ran, 1);
    // Every popup shows the same item for a command.
    EXPECT_EQ(frame->popupMenu(popup_menu::VersionRepository)->actions().at(3),
              frame->popupMenu(popup_menu::DefaultVersionRepository)->actions().at(1));
}

// A store copied from a system that wrote its names in Latin-1: its files' names are not UTF-8.
TEST_F(RepositoryFrameTest, StoreNamedInLatin1IsListedOpenedAndCheckedOutWithoutANewStore)
{
    // The store name is the raw byte string as the old system wrote it. It is kept as bytes
    // throughout.
    const std::string cafe = "caf\xE9";
    makeStore(data(), RepositoryKind::Version, cafe, {{"menu.txt", "from the old system", 3}});
    makeStore(data(), RepositoryKind::Version, "docs");
    // The files whose names start like the store's: a mangled name would add a new pair.
    const auto cafeFiles = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.root()))
            if (entry.path().filename().string().rfind("caf", 0) == 0)
                names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> before = cafeFiles();
    ASSERT_EQ(before, (std::set<std::string>{cafe + ".cag", cafe + ".cir"}));
    ScriptedPrompt prompt;

    // The first round lists the stores from the folder. The second round reads them back from the
    // XML that the first round wrote at exit.
    for (int start : {1, 0}) {
        SCOPED_TRACE(start ? "first start: listed from the folder" : "later start: read back");
        auto frame = makeFrame(start);
        CVersionTreeView* tree = frame->dataBasePage(0)->versionTree();
        // The tree shows the name decoded for display, but nameOf returns the raw bytes that are
        // used on disk.
        QTreeWidgetItem* item = findItem(tree, QString::fromUtf8("caf\u00e9"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(CVersionTreeView::nameOf(item), cafe);

        tree->setCurrentItem(item);
        ASSERT_TRUE(frame->openRepository().isOpen());
        EXPECT_EQ(frame->openRepository().name, cafe);
        EXPECT_EQ(rows(*frame), std::vector<std::string>{"menu.txt:3"});
        EXPECT_EQ(frame->statusPane(0)->text(), QString::fromUtf8("Current Repository:caf\u00e9"));

        ASSERT_TRUE(frame->reportView()->focusRecord(frame->openRepository().records.at(0).id));
        const std::string copy = home.path("menu-copy.txt");
        // The scripted prompt supplies the target path for Check Out. The copy holds "menu.txt",
        // because makeStore wrote each version's name as its bytes.
        prompt.answerFile(QString::fromStdString(copy));
        trigger(*frame, cmd::CheckOut);
        EXPECT_EQ(readFileBytes(copy), "menu.txt");
        std::filesystem::remove(copy);
        EXPECT_TRUE(prompt.messages().isEmpty()) << prompt.messageTexts().join("|").toStdString();
        // No new "caf" files appear, so the open and the check-out used the raw name.
        EXPECT_EQ(cafeFiles(), before);

        // Nesting a repository under it keeps the rest of the arrangement across a restart.
        if (start) {
            select(tree, "docs");
            answerNameDialog("inner");
            trigger(*frame, cmd::CreateRepository);
        }
    }
    auto frame = makeFrame(0);
    const std::vector<RepoNode> trees = frame->dataBasePage(0)->versionTree()->repositories();
    EXPECT_EQ(trees, (std::vector<RepoNode>{node("default"), node("docs", {node("inner")}), node(cafe)}));
}

// The names in conf/ that keep an unreadable repository.xml: "repository.xml.bad-<time>".
static std::vector<std::string> keptCopies(const std::string& conf)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(conf)) {
        const std::string name = entry.path().filename().string();
        // Only names that begin with the prefix count, which is what the rfind at position 0
        // tests.
        if (name.rfind("repository.xml.bad-", 0) == 0)
            names.push_back(name);
    }
    return names;
}

TEST_F(RepositoryFrameTest, BrokenOrMissingRepositoryXmlAtALaterStart)
{
    makeStore(data(), RepositoryKind::Version, "docs");
    makeStore(second, RepositoryKind::Version, "x");
    // The user's nesting, as the program writes it.
    const std::string nested =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<database>\r\n"
        "<repository database_name=\"Default DataBase\" name=\"default\" flag=\"0\" >\r\n"
        "<repository name=\"docs\" >\r\n</repository>\r\n</repository>\r\n</database>";
    // A 0x01 byte is inserted just before the nested repository element. The control byte makes
    // the XML unreadable.
    std::string strayByte = nested;
    strayByte.insert(strayByte.find("<repository name"), 1, '\x01');
    // The cut file keeps only the first half of the text, so its elements are left unclosed.
    const std::string cutOff = nested.substr(0, nested.size() / 2);
    const struct {
        const char* label;
        std::optional<std::string> file;   // none: no file
        const char* message;               // the first line of the one message; null: none
        std::vector<RepoNode> defaultVersion;
    } cases[] = {
        {"missing", std::nullopt, nullptr, {node("default"), node("docs")}},
        {"not xml", std::string("not xml at all"), "invalid config file!", {node("default"), node("docs")}},
        {"stray byte", strayByte, "invalid config file!", {node("default"), node("docs")}},
        {"cut off", cutOff, "invalid config file!", {node("default"), node("docs")}},
        {"entry without a database",
         std::string("<?xml version=\"1.0\"?>\r\n<database>\r\n"
                     "<repository database_name=\"Default DataBase\" name=\"docs\" flag=\"0\" >\r\n</repository>\r\n"
                     "<repository name=\"lost\" flag=\"0\" >\r\n</repository>\r\n</database>"),
         "invalid project file!",
         {node("docs")}},
    };
    const std::string conf = home.path("conf");
    const std::string xmlPath = conf + "/repository.xml";
    // Each case starts with no repository.xml and no kept copies, so the counts below belong to
    // this case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(xmlPath);
        for (const std::string& name : keptCopies(conf))
            std::filesystem::remove(conf + "/" + name);
        if (c.file)
            home.writeConf("repository.xml", *c.file);
        ScriptedPrompt prompt;
        // A later start, so repository.xml is read, or found missing.
        auto frame = makeFrame(0);
        // Once per start, not once per page or tree.
        const QStringList messages = prompt.messageTexts();
        ASSERT_EQ(messages.size(), c.message ? 1 : 0) << messages.join("|").toStdString();
        EXPECT_EQ(frame->dataBasePage(0)->versionTree()->repositories(), c.defaultVersion);
        // Only a file that cannot be parsed as XML is kept aside. "invalid project file!" keeps no
        // copy, and that case keeps just the valid entry: docs and no default.
        const bool invalid = c.message && std::string(c.message) == "invalid config file!";
        if (!c.message || invalid) {
            EXPECT_EQ(frame->dataBasePage(1)->versionTree()->repositories(), std::vector<RepoNode>{node("x")});
        }

        // An unreadable file is kept byte for byte before anything can write over it, once for
        // the file, and the message names the copy after its old first line.
        const std::vector<std::string> kept = keptCopies(conf);
        ASSERT_EQ(kept.size(), invalid ? 1u : 0u);
        if (invalid) {
            // The copy holds the original bytes exactly, and the message names the copy's full
            // path.
            EXPECT_EQ(readFileBytes(conf + "/" + kept[0]), *c.file);
            EXPECT_EQ(messages[0].toStdString(),
                      "invalid config file!\nThe unreadable file is kept as " + conf + "/" + kept[0] + ".");
        } else if (c.message) {
            EXPECT_EQ(messages[0].toStdString(), c.message);
        }
        // Ending the run writes a new repository.xml.
        frame.reset();

        // At exit a new file is written, which the next start reads without a message.
        EXPECT_EQ(keptCopies(conf).size(), invalid ? 1u : 0u);
        if (invalid) {
            EXPECT_EQ(readFileBytes(conf + "/" + kept[0]), *c.file);
        }
        // The rewritten file holds the trees that the run showed.
        EXPECT_EQ(readTrees(xmlPath, "Default DataBase", RepositoryKind::Version), c.defaultVersion);
        if (!c.message || invalid) {
            // A restart reads the new file without any message and makes no second copy.
            ScriptedPrompt again;
            auto restarted = makeFrame(0);
            EXPECT_EQ(again.messageTexts(), QStringList{});
            EXPECT_EQ(keptCopies(conf).size(), invalid ? 1u : 0u);
        }
    }
}

// A repository.xml that can be neither read nor kept aside (here: too large to be copied while
// files may not grow past a limit, as on a full disk) is told of once in a run: at start, and not
// again at each change that is not saved over it.
TEST_F(RepositoryFrameTest, AFileThatCannotBeKeptAsideIsToldOfOnceARun)
{
    makeStore(data(), RepositoryKind::Version, "docs");
    // The file is 1 MiB plus 8 bytes and not XML. The limit of 256 KiB below is too small for a
    // copy of it to be written.
    const std::string unreadable = "not xml " + std::string(1 << 20, 'x');
    home.writeConf("repository.xml", unreadable);
    const std::string conf = home.path("conf");
    ScriptedPrompt prompt;
    {
        const FileSizeLimit limit(256 * 1024);
        auto frame = makeFrame(0);
        const QStringList atStart = prompt.messageTexts();
        ASSERT_EQ(atStart.size(), 1) << atStart.join("|").toStdString();
        EXPECT_NE(atStart[0].indexOf("could not be kept aside"), -1) << atStart[0].toStdString();
        CVersionTreeView* tree = frame->dataBasePage(0)->versionTree();
        select(tree, "docs");
        answerNameDialog("inner");
        trigger(*frame, cmd::CreateRepository);
        answerNameDialog("outer");
        trigger(*frame, cmd::CreateRepository);
        // Creating two repositories adds no message to the one shown at start.
        EXPECT_EQ(prompt.messageTexts().join("|").toStdString(), atStart.join("|").toStdString());
        EXPECT_EQ(tree->repositories(), (std::vector<RepoNode>{node("default"), node("docs", {node("inner"), node("outer")})}));
        frame.reset();
    }
    // After the run ended under the limit, the file still holds its original bytes and no copy
    // exists.
    EXPECT_EQ(readFileBytes(conf + "/repository.xml"), unreadable);
    EXPECT_TRUE(keptCopies(conf).empty());
}

// How many of this process's descriptors are open on the store files of base path `base`.
static int openStoreFiles(const std::string& base)
{
    // Counts the descriptors of this process whose /proc/self/fd link points at base.cir or
    // base.cag.
    int open = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // A descriptor that cannot be read as a link, such as one closed during the iteration,
        // sets ec and is skipped.
        const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        if (!ec && (target == base + ".cir" || target == base + ".cag"))
            ++open;
    }
    return open;
}

TEST_F(RepositoryFrameTest, StoreThatCannotBeOpenedShowsAnErrorAndAnEmptyReport)
{
    makeStore(data(), RepositoryKind::Version, "docs", {{"a.txt", "", 1}});
    // broken.cag is made as a folder so that the store cannot be opened. The XML still lists
    // broken, so the tree shows it.
    std::filesystem::create_directories(data() + "/broken.cag");
    home.writeConf("repository.xml",
                   "<?xml version=\"1.0\"?>\r\n<database>\r\n"
                   "<repository database_name=\"Default DataBase\" name=\"docs\" flag=\"0\" >\r\n</repository>\r\n"
                   "<repository database_name=\"Default DataBase\" name=\"broken\" flag=\"0\" >\r\n</repository>\r\n"
                   "</database>");
    ScriptedPrompt prompt;
    auto frame = makeFrame();
    CVersionTreeView* tree = frame->dataBasePage(0)->versionTree();
    select(tree, "docs");
    ASSERT_EQ(rows(*frame).size(), 1u);
    // An open store holds two descriptors: one for .cir and one for .cag.
    EXPECT_EQ(openStoreFiles(data() + "/docs"), 2);
    select(tree, "broken");
    // The store left is closed, and the one that failed holds nothing open.
    EXPECT_EQ(openStoreFiles(data() + "/docs"), 0);
    EXPECT_EQ(openStoreFiles(data() + "/broken"), 0);
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    EXPECT_EQ(prompt.messages()[0].text, "Can not open repository broken!");
    EXPECT_FALSE(frame->openRepository().isOpen());
    EXPECT_TRUE(rows(*frame).empty());
    EXPECT_EQ(panes(*frame), kEmptyPanes);
    EXPECT_EQ(tree->openItem(), nullptr);

    // Nothing is open, so the version commands are off; the repository itself can still be
    // renamed or deleted.
    EXPECT_EQ(enabledRepositoryCommands(*frame), (std::set<int>{cmd::CreateRepository, cmd::DeleteRepository,
                                                                cmd::RenameRepository}));
    select(tree, "docs");
    EXPECT_EQ(enabledRepositoryCommands(*frame), (std::set<int>{cmd::CreateRepository, cmd::DeleteRepository,
                                                                cmd::RenameRepository, cmd::AddFile,
                                                                cmd::AddMultipleFile, cmd::Find, cmd::FindNext}));
}

TEST_F(RepositoryFrameTest, DamagedStoreShowsItsVersionsAndTheReasonAndRefusesChanges)
{
    const std::string damaged = "The repository is damaged: its versions can be read, but nothing can be changed.";
    // Ten versions whose bytes are their names, "v01.txt" to "v10.txt", revisions 1 to 10.
    std::vector<Version> ten;
    // The names are v01.txt to v10.txt; the zero padding keeps every name at 7 bytes. Each
    // version's bytes are its name, and it gets revision i.
    for (int i = 1; i <= 10; ++i)
        ten.push_back({(i < 10 ? "v0" : "v") + std::to_string(i) + ".txt", "memo", i});
    std::vector<std::string> newestFirst;
    for (int i = 10; i >= 1; --i)
        newestFirst.push_back(ten[static_cast<size_t>(i - 1)].file + ":" + std::to_string(i));
    const std::vector<std::string> tenRows = newestFirst;
    // Losing the end of the data file costs the newest versions first. Cutting 3 or 7 bytes costs
    // v10, and 7 + 3 = 10 bytes costs v10 and v09.
    const std::vector<std::string> nineRows(newestFirst.begin() + 1, newestFirst.end());
    const std::vector<std::string> eightRows(newestFirst.begin() + 2, newestFirst.end());
    const struct {
        const char* label;
        std::vector<Version> versions;
        bool swapIds;        // ids 2, 1 in file order: a change by id could hit the other version
        size_t cutBytes;     // cut off the end of the data file
        std::string message;
        std::vector<std::string> rows;
    } cases[] = {
        {"ids out of file order", {{"a.txt", "first", 1}, {"b.txt", "second", 2}}, true, 0, damaged,
         {"b.txt:2", "a.txt:1"}},
        {"ids out of file order among ten", ten, true, 0, damaged, tenRows},
        {"one version's bytes cut off", ten, false, 3, damaged + "\n1 of its 10 versions could not be read and is not shown.",
         nineRows},
        {"one version's bytes cut off whole", ten, false, 7,
         damaged + "\n1 of its 10 versions could not be read and is not shown.", nineRows},
        {"two versions' bytes cut off", ten, false, 7 + 3,
         damaged + "\n2 of its 10 versions could not be read and are not shown.", eightRows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The store is removed before each case, so makeStore starts from an empty store.
        for (const char* ending : {".cir", ".cag"})
            std::filesystem::remove(data() + "/docs" + ending);
        makeStore(data(), RepositoryKind::Version, "docs", c.versions);
        std::string cir = readFileBytes(data() + "/docs.cir");
        if (c.swapIds) {
            // Swaps the ids of the first two records in the index file.
            cir[StoreFiles::recordOffset(0, DBM_REC_ID)] = 2;
            cir[StoreFiles::recordOffset(1, DBM_REC_ID)] = 1;
            ASSERT_TRUE(writeFileBytes(data() + "/docs.cir", cir));
        }
        std::string cag = readFileBytes(data() + "/docs.cag");
        // A cutBytes of 0 leaves the data file whole.
        cag.resize(cag.size() - c.cutBytes);
        ASSERT_TRUE(writeFileBytes(data() + "/docs.cag", cag));

        ScriptedPrompt prompt;
        auto frame = makeFrame();
        select(frame->dataBasePage(0)->versionTree(), "docs");
        // The damage is reported once, on opening, with the count of versions that could not be
        // read.
        ASSERT_EQ(prompt.messages().size(), 1);
        EXPECT_EQ(prompt.messages()[0].text.toStdString(), c.message);
        EXPECT_EQ(rows(*frame), c.rows);
        EXPECT_TRUE(frame->openRepository().isOpen());

        // The versions can be viewed and checked out; every change is off, and the files stay as they were.
        ASSERT_TRUE(frame->reportView()->focusRecord(1));
        for (int id : {cmd::ViewFile, cmd::CheckOut, cmd::ViewChangeLog, cmd::Find})
            EXPECT_TRUE(frame->commands()->action(id)->isEnabled()) << id;
        for (int id : {cmd::AddFile, cmd::AddMultipleFile, cmd::DeleteFile, cmd::MoveFile, cmd::AddMemo})
            EXPECT_FALSE(frame->commands()->action(id)->isEnabled()) << id;
        // Triggering Delete anyway must add no message and must leave both files byte for byte.
        frame->commands()->action(cmd::DeleteFile)->trigger();
        EXPECT_EQ(prompt.messages().size(), 1);
        EXPECT_EQ(readFileBytes(data() + "/docs.cir"), cir);
        EXPECT_EQ(readFileBytes(data() + "/docs.cag"), cag);
    }
}

TEST_F(RepositoryFrameTest, ExpandCollapseTempAndTheHiddenDefaultDatabase)
{
    // With show_default_database=0 the default database's group is hidden, so database 1 is
    // current at start.
    home.writeConf("config.ini", "[Global]\nshow_default_database=0\n");
    // Start-up removes the files in temp but keeps its subfolders.
    std::filesystem::create_directories(home.path("temp/keep"));
    writeFileBytes(home.path("temp/old.txt"), "x");
    auto frame = makeFrame();
    EXPECT_FALSE(fileExists(home.path("temp/old.txt")));
    EXPECT_TRUE(std::filesystem::is_directory(home.path("temp/keep")));

    CTaskPanelGroup* hidden = frame->taskPanel()->group(0);
    CTaskPanelGroup* shown = frame->taskPanel()->group(1);
    ASSERT_FALSE(hidden->isShown());
    ASSERT_EQ(frame->state().currentDb, 1);
    // Collapse All and Expand All change only the groups that are shown. The hidden group keeps
    // whatever state it was left in.
    trigger(*frame, cmd::CollapseAll);
    EXPECT_FALSE(shown->isExpanded());
    EXPECT_TRUE(hidden->isExpanded());
    hidden->setExpanded(false);
    trigger(*frame, cmd::ExpandAll);
    EXPECT_TRUE(shown->isExpanded());
    EXPECT_FALSE(hidden->isExpanded());

    // The hidden default database is written at the end all the same.
    frame.reset();
    EXPECT_EQ(readTrees(home.path("conf/repository.xml"), "Default DataBase", RepositoryKind::Version),
              std::vector<RepoNode>{node("default")});
}
