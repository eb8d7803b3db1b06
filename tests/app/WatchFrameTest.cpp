// Watch list and Options through the main frame: the timer's pass, the notice, the two dialogs and their effects.
#include "AppTestSupport.h"
#include "CGlobalOptions.h"
#include "CModifiedPopup.h"
#include "CMainFrame.h"
#include "CMyTabCtrl.h"
#include "COption.h"
#include "CTaskPanel.h"
#include "CWatchList.h"
#include "CommandActions.h"
#include "CommandIds.h"
#include "Repositories.h"
#include "ScriptedPrompt.h"
#include "WatchListMonitor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QMouseEvent>
#include <QTimer>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class WatchFrameTest : public FrameTest {
protected:
    ScriptedPrompt prompt;

    // Each test builds its frame on the temporary home; it is never shown.
    std::unique_ptr<CMainFrame> makeFrame() { return std::make_unique<CMainFrame>(Home(home.root()), 1); }
    std::string ini() const { return home.path("conf/config.ini"); }

    // Runs the Option command, setting the page as `set` says before OK.
    void runOptions(CMainFrame& frame, std::function<void(CGlobalOptions*)> set)
    {
        // The returned flag becomes true once the dialog has been shown; the page is set as the
        // caller says and OK is clicked.
        auto shown = whenShown<COption>([set](COption* dialog) {
            set(dialog->page());
            dialog->okButton()->click();
        });
        // The action is triggered without first refreshing the command states.
        frame.commands()->action(cmd::Option)->trigger();
        ASSERT_TRUE(*shown);
    }

    // Opens a Version repository of the default database.
    void openDefaultRepository(CMainFrame& frame)
    {
        CVersionTreeView* tree = frame.dataBasePage(0)->versionTree();
        // Only a non-root item named docs is made current, so a repository is selected rather than
        // a tree's root.
        for (QTreeWidgetItem* item : tree->findItems(QStringLiteral("docs"), Qt::MatchExactly | Qt::MatchRecursive)) {
            if (!tree->isRoot(item))
                tree->setCurrentItem(item);
        }
        ASSERT_TRUE(frame.openRepository().isOpen());
    }

    void makeDocsStore()
    {
        // The baseline folder is created before the docs store is opened in the default data
        // folder.
        std::filesystem::create_directories(home.path("data/baseline"));
        mylib_dbm store(repository_base_path(home.path("data"), RepositoryKind::Version, "docs").c_str());
        ASSERT_TRUE(store.is_open());
    }
};

}  // namespace

TEST_F(WatchFrameTest, TheTimerReportsAModifiedDocumentAndItsNoticeStartsStowlet)
{
    const std::string out = home.path("stowlet.args");
    const std::string program = home.path("bin/Stowlet");
    ASSERT_TRUE(writeFileBytes(program, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + out + "'\n"));
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    const std::string doc = home.path("report.doc");
    ASSERT_TRUE(writeFileBytes(doc, "new text"));
    // Both the access and the modification time of the file are set to 2000 seconds after the
    // epoch, while the watch list records 1000 next to its path, so the two values differ.
    struct timespec t[2] = {{2000, 0}, {2000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, doc.c_str(), t, 0), 0);
    home.writeConf("watch.list", doc + "|1000\r\n");

    auto frame = makeFrame();   // never shown: as if hidden in the tray
    // The timer runs every 20000 ms by default; it is cut to 10 ms so a pass comes at once, and
    // stopped after the first notice so no later pass can replace lastPopup.
    EXPECT_EQ(frame->watchListTimer()->interval(), 20000);
    EXPECT_TRUE(frame->watchListTimer()->isActive());
    frame->watchListTimer()->setInterval(10);
    ASSERT_TRUE(waitFor([&] { return frame->watchListMonitor()->lastPopup() != nullptr; }));
    frame->watchListTimer()->stop();
    CModifiedPopup* popup = frame->watchListMonitor()->lastPopup();
    EXPECT_EQ(popup->path().toStdString(), doc);
    EXPECT_TRUE(popup->isVisible());

    // A press and a release at the centre of the notice's text, delivered synchronously, act as
    // one left click.
    const QPoint at = popup->textRect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, popup->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(popup, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, popup->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(popup, &release);
    // The script runs as its own process, so the test waits up to 5000 ms for output; "-f|path|"
    // means two arguments, -f and the document's path.
    ASSERT_TRUE(waitFor([&] { return fileExists(out) && !readFileBytes(out).empty(); }, 5000));
    EXPECT_EQ(readFileBytes(out), "-f|" + doc + "|");
}

TEST_F(WatchFrameTest, EditWatchListShowsTheListAndAddsToIt)
{
    // A watch entry that exists already, with 5 recorded after its path.
    home.writeConf("watch.list", "/docs/old.doc|5\r\n");
    const std::string doc = home.path("plan.doc");
    ASSERT_TRUE(writeFileBytes(doc, "x"));
    auto frame = makeFrame();
    ASSERT_TRUE(enabled(*frame, cmd::EditWatchList));

    prompt.answerFile(QString::fromStdString(doc));
    QStringList rows;
    // With the file prompt answered, Add appends the chosen path; the rows show only the paths,
    // never the numbers after them.
    auto shown = whenShown<CWatchList>([&rows](CWatchList* dialog) {
        dialog->addButton()->click();
        rows = dialog->rows();
        dialog->okButton()->click();
    });
    frame->commands()->action(cmd::EditWatchList)->trigger();
    ASSERT_TRUE(*shown);
    EXPECT_EQ(rows, (QStringList{"/docs/old.doc", QString::fromStdString(doc)}));
    // The file starts with the old line unchanged, followed by the new path and its "|"; the value
    // written after that is not checked.
    EXPECT_EQ(readFileBytes(home.path("conf/watch.list")).find("/docs/old.doc|5\r\n" + doc + "|"), 0u);
}

TEST_F(WatchFrameTest, OptionsWithoutChangesKeepConfigIniAndTheFrame)
{
    // The key has spaces around "=", the lines end in "\n", and 7 is not a style the page knows.
    const std::string bytes = "[Global]\nshow_default_database = 1\n[DataBaseTheme]\nstyle=7\n";
    home.writeConf("config.ini", bytes);
    auto frame = makeFrame();
    // An unknown style shows the classic theme, and OK then stores it as 6.
    runOptions(*frame, [](CGlobalOptions* page) { EXPECT_TRUE(page->winXPClassicTheme()->isChecked()); });
    // Only the style line is rewritten; the other lines keep their "\n" endings and their spacing.
    EXPECT_EQ(readFileBytes(ini()), "[Global]\nshow_default_database = 1\n[DataBaseTheme]\nstyle=6\n");
    EXPECT_EQ(frame->settings().style, 6);

    const std::string now = readFileBytes(ini());
    // A second OK with nothing changed leaves config.ini byte for byte as it was.
    runOptions(*frame, [](CGlobalOptions*) {});
    EXPECT_EQ(readFileBytes(ini()), now);
    EXPECT_EQ(frame->state().currentDb, 0);
    EXPECT_TRUE(frame->isDataBaseShown(0));
}

TEST_F(WatchFrameTest, HidingTheCurrentDefaultDatabaseMovesToTheNextShownOne)
{
    makeDocsStore();
    const std::string second = home.makeFolder("second");
    const std::string third = home.makeFolder("third");
    // Two listed databases follow the default one, as databases 1 and 2.
    home.writeConf("database.list", "Second|" + second + "|\r\nThird|" + third + "|\r\n");
    auto frame = makeFrame();
    openDefaultRepository(*frame);

    // Hiding the current default database closes its repository and makes Second (database 1)
    // current, its data root ending in "/"; group 0 collapses and group 1 becomes the special one;
    // its tree sits on the root, and Create Repository stays enabled because a database is
    // current.
    runOptions(*frame, [](CGlobalOptions* page) { page->showDefaultDataBase()->setChecked(false); });
    // A config.ini that did not exist before is written with "\r\n" line ends and no spaces,
    // holding only the changed key.
    EXPECT_EQ(readFileBytes(ini()), "[Global]\r\nshow_default_database=0\r\n");
    EXPECT_EQ(frame->settings().show_default_database, 0);
    EXPECT_FALSE(frame->openRepository().isOpen());
    EXPECT_EQ(frame->state().currentDb, 1);
    EXPECT_EQ(frame->state().dataRoot, second + "/");
    EXPECT_FALSE(frame->isDataBaseShown(0));
    EXPECT_FALSE(frame->taskPanel()->group(0)->isExpanded());
    EXPECT_TRUE(frame->taskPanel()->group(1)->isSpecial());
    EXPECT_FALSE(frame->taskPanel()->group(0)->isSpecial());
    CVersionTreeView* tree = frame->dataBasePage(1)->versionTree();
    EXPECT_EQ(tree->currentItem(), tree->rootItem());
    EXPECT_TRUE(enabled(*frame, cmd::CreateRepository));

    // Shown again while another database is shown: the current database stays.
    runOptions(*frame, [](CGlobalOptions* page) { page->showDefaultDataBase()->setChecked(true); });
    EXPECT_TRUE(frame->isDataBaseShown(0));
    EXPECT_EQ(frame->state().currentDb, 1);
}

TEST_F(WatchFrameTest, HidingTheOnlyDatabaseLeavesNoneCurrentAndShowingItBringsItBack)
{
    makeDocsStore();
    auto frame = makeFrame();
    openDefaultRepository(*frame);

    // With no other database shown, no database is current (-1), the data root is empty and Create
    // Repository is disabled.
    runOptions(*frame, [](CGlobalOptions* page) { page->showDefaultDataBase()->setChecked(false); });
    EXPECT_EQ(frame->state().currentDb, -1);
    EXPECT_EQ(frame->state().dataRoot, "");
    EXPECT_FALSE(frame->openRepository().isOpen());
    EXPECT_FALSE(enabled(*frame, cmd::CreateRepository));

    // Showing the default database again makes it current, and both of its trees return to their
    // collapsed roots.
    runOptions(*frame, [](CGlobalOptions* page) { page->showDefaultDataBase()->setChecked(true); });
    EXPECT_EQ(frame->state().currentDb, 0);
    EXPECT_EQ(frame->state().dataRoot, home.path("data") + "/");
    EXPECT_TRUE(frame->isDataBaseShown(0));
    EXPECT_TRUE(frame->taskPanel()->group(0)->isSpecial());
    for (CVersionTreeView* tree : {frame->dataBasePage(0)->versionTree(), frame->dataBasePage(0)->baselineTree()}) {
        EXPECT_EQ(tree->currentItem(), tree->rootItem());
        EXPECT_FALSE(tree->rootItem()->isExpanded());
    }
    EXPECT_TRUE(enabled(*frame, cmd::CreateRepository));
    EXPECT_EQ(readFileBytes(ini()), "[Global]\r\nshow_default_database=1\r\n");
}

TEST_F(WatchFrameTest, HidingTheDefaultWhileAnotherIsCurrentKeepsItsRepository)
{
    const std::string second = home.makeFolder("second");
    {
        // The plans store is opened in its own scope, so it is closed before the frame reads it.
        mylib_dbm store(repository_base_path(second, RepositoryKind::Version, "plans").c_str());
        ASSERT_TRUE(store.is_open());
    }
    home.writeConf("database.list", "Second|" + second + "|\r\n");
    auto frame = makeFrame();
    CVersionTreeView* tree = frame->dataBasePage(1)->versionTree();
    // Making the item current is enough to make database 1 current and to open plans, as the two
    // asserts after it check.
    for (QTreeWidgetItem* item : tree->findItems(QStringLiteral("plans"), Qt::MatchExactly | Qt::MatchRecursive))
        tree->setCurrentItem(item);
    ASSERT_EQ(frame->state().currentDb, 1);
    ASSERT_TRUE(frame->openRepository().isOpen());

    // Hiding database 0 leaves the current database 1 and its open repository untouched.
    runOptions(*frame, [](CGlobalOptions* page) { page->showDefaultDataBase()->setChecked(false); });
    EXPECT_EQ(frame->state().currentDb, 1);
    EXPECT_TRUE(frame->openRepository().isOpen());
    EXPECT_EQ(frame->openRepository().name, "plans");
    EXPECT_FALSE(frame->isDataBaseShown(0));
}

TEST_F(WatchFrameTest, AChosenThemeReachesThePanelAtOnce)
{
    auto frame = makeFrame();
    // The panel starts with theme 2; choosing the Office 2000 theme gives 0 in the panel, in the
    // settings and in config.ini.
    ASSERT_EQ(frame->taskPanel()->theme(), 2);
    runOptions(*frame, [](CGlobalOptions* page) { page->office2000Theme()->setChecked(true); });
    EXPECT_EQ(frame->taskPanel()->theme(), 0);
    EXPECT_EQ(frame->settings().style, 0);
    EXPECT_EQ(readFileBytes(ini()), "[DataBaseTheme]\r\nstyle=0\r\n");
    EXPECT_EQ(frame->state().currentDb, 0);
}

// When config.ini cannot be written, OK still changes what is shown, and the user learns in one
// box, however many settings changed, that the change is gone at the next start; each OK that is
// not kept is told again.
TEST_F(WatchFrameTest, OptionsThatCannotBeWrittenHoldForThisRunAndAreToldOnce)
{
    // Any open of config.ini through this link fails with too many levels of symbolic links, the
    // error text the message below ends with.
    ASSERT_EQ(::symlink(ini().c_str(), ini().c_str()), 0);   // a link that leads to itself
    auto frame = makeFrame();
    // Drops what the prompt recorded while the frame was built, so the message counts below start
    // at zero.
    prompt.clear();
    const QString told = QString::fromStdString("The change holds only until the program ends, as " + ini() +
                                                " cannot be written: Too many levels of symbolic links!");

    // Two settings changed in one OK still give a single message.
    runOptions(*frame, [](CGlobalOptions* page) {
        page->showDefaultDataBase()->setChecked(false);
        page->office2000Theme()->setChecked(true);
    });
    EXPECT_FALSE(frame->isDataBaseShown(0));
    EXPECT_EQ(frame->settings().show_default_database, 0);
    EXPECT_EQ(frame->settings().style, 0);
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    EXPECT_EQ(prompt.messages()[0].text, told);

    // The next OK that cannot be written is told again, making two messages.
    runOptions(*frame, [](CGlobalOptions* page) { page->showDefaultDataBase()->setChecked(true); });
    EXPECT_TRUE(frame->isDataBaseShown(0));
    ASSERT_EQ(prompt.messages().size(), 2);
    EXPECT_EQ(prompt.messages()[1].text, told);
}
