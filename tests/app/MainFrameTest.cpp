// The main frame offscreen: menus, toolbar, status bar, pages, view toggles, first start, tray behaviour.
#include "AppTestSupport.h"
#include "CChildView.h"
#include "CExcelTabCtrl.h"
#include "CMainFrame.h"
#include "CMemoView.h"
#include "CReportView.h"
#include "CTaskPanel.h"
#include "CommandActions.h"
#include "CommandIds.h"
#include "ConfigIni.h"
#include "FrameLayout.h"
#include "Registry.h"
#include "ScriptedPrompt.h"
#include "StatusPane.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

// Frame fixture whose makeFrame passes the first-start flag through; 1 makes the frame write the
// integration keys checked further down.
class MainFrameTest : public FrameTest {
protected:

    std::unique_ptr<CMainFrame> makeFrame(int firstStart = 0)
    {
        return std::make_unique<CMainFrame>(Home(home.root()), firstStart);
    }
};

// One command item as describe() writes it.
std::string item(int id, const char* caption)
{
    // The form describe() writes for a command: its id, a space and its caption with '&' kept,
    // e.g. id 5 with "&Quit" gives "5 &Quit".
    return std::to_string(id) + " " + caption;
}

// Items joined as describe() joins them.
std::string items(std::initializer_list<std::string> parts)
{
    // Joins parts with " | " and puts no separator before the first, so the result lines up with
    // describe().
    std::string out;
    for (const std::string& part : parts)
        out += (out.empty() ? "" : " | ") + part;
    return out;
}

// "id caption" per item, "-" for a separator, "[title: ...]" for a submenu.
std::string describe(const QMenu* menu)
{
    // Walks the menu's actions in order and recurses into submenus, so nested menus become
    // bracketed parts of one string.
    std::ostringstream out;
    bool first = true;
    for (QAction* a : menu->actions()) {
        out << (first ? "" : " | ");
        first = false;
        if (a->isSeparator())
            out << "-";
        else if (a->menu())
            out << "[" << a->menu()->title().toStdString() << ": " << describe(a->menu()) << "]";
        else
            out << CommandActions::idOf(a) << " " << a->text().toStdString();
    }
    return out.str();
}

}  // namespace

TEST_F(MainFrameTest, MenuBarHasEveryPopupItemIdAndCaption)
{
    auto frame = makeFrame();
    // The offscreen desktop has no tray, so Exit joins the File menu.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    using namespace cmd;
    // Each entry is one top-level menu, its title followed by every item in order; the Calendar
    // menu holds two submenus.
    const std::vector<std::string> expected = {
        "&File: " + items({item(CreateRepository, "&Create Repository"), item(RenameRepository, "&Rename Repository"),
                           item(DeleteRepository, "&Delete Repository"), "-", item(AddFile, "&Add File"),
                           item(AddMultipleFile, "Add M&ultiple File"), item(DeleteFile, "&Delete"),
                           item(MoveFile, "&Move"), "-", item(Quit, "&Quit"), item(TrayExit, "&Exit")}),
        "&Edit: " + items({item(ViewFile, "&View File"), item(AddMemo, "&Add Memo"),
                           item(ViewChangeLog, "V&iew Change Log"), item(Find, "&Find"),
                           item(FindNext, "Find &Next")}),
        "&View: " + items({item(ViewCalendar, "&Calendar and Plan"), item(ViewOnlineUser, "&Online User")}),
        "&Watch: " + items({item(EditWatchList, "&Edit Watch List")}),
        "&Versions: " + items({item(CheckOut, "&Check Out"), item(GetLatestVersion, "&Get Latest Version")}),
        "&BaseLine: " + items({item(EditFileList, "&Edit File List"), item(Lock, "&Lock"), item(UnLock, "&UnLock")}),
        "&DataBase: " + items({item(EditDataBaseList, "&Edit DataBase List"), item(ExpandAll, "E&xpand All"),
                               item(CollapseAll, "&Collapse All")}),
        "Document &Share: " + items({item(SendByEMail, "S&end By E-Mail"), item(SendByIM, "Send By &IM")}),
        "&IM: " + items({item(IMLogin, "Login"), "-", item(IMChat, "Chat")}),
        "&Calendar: " + items({item(AddNewEvent, "&Add new event"), item(ViewReminders, "&View Reminders"),
                               "[Change &View: " + items({item(CalendarDay, "&Day"),
                                                          item(CalendarWorkWeek, "Wo&rk Week"),
                                                          item(CalendarWeek, "&Week"),
                                                          item(CalendarMonth, "&Month")}) + "]",
                               "[Change &TimeScale: " + items({item(TimeScale60, "&60 Minutes"),
                                                               item(TimeScale30, "&30 Minutes"),
                                                               item(TimeScale15, "&15 Minutes"),
                                                               item(TimeScale10, "10 &Minutes"),
                                                               item(TimeScale6, "&6 Minutes"),
                                                               item(TimeScale5, "&5 Minutes")}) + "]",
                               item(PageSetup, "Page Setup"), item(PrintSetup, "Print Setup"),
                               item(PrintPreview, "Print Preview"), item(Print, "Print")}),
        "&Tools: " + items({item(Option, "&Option")}),
        "&Help: " + items({item(HelpTopics, "&Help Topics"), item(WebPage, "&Tessaly WebPage..."),
                           item(About, "&About")}),
    };
    std::vector<std::string> got;
    // Every menu bar action must carry a menu, since its menu() is used without a check.
    for (QAction* a : frame->menuBar()->actions())
        got.push_back(a->menu()->title().toStdString() + ": " + describe(a->menu()));
    EXPECT_EQ(got, expected);
}

TEST_F(MainFrameTest, OneActionPerCommandSharedByMenusAndToolbar)
{
    auto frame = makeFrame();
    std::set<int> ids;
    // all() yields each command id with its action; an id seen twice fails the insert.
    for (const auto& [id, action] : frame->commands()->all()) {
        EXPECT_TRUE(ids.insert(id).second);
        // The object name ID_<id> and idOf must both give back the same id.
        EXPECT_EQ(action->objectName(), QStringLiteral("ID_%1").arg(id));
        EXPECT_EQ(CommandActions::idOf(action), id);
    }
    // The two ids between Create Repository and Add File carry no command.
    EXPECT_EQ(ids.count(cmd::CreateRepository + 1) + ids.count(cmd::AddFile - 1), 0u);

    std::vector<std::pair<int, std::string>> toolbar;
    // The toolbar must show the very actions the menus use, each with an icon, in the order below.
    for (QAction* a : frame->standardToolBar()->actions()) {
        toolbar.emplace_back(CommandActions::idOf(a), a->toolTip().toStdString());
        EXPECT_FALSE(a->icon().isNull());
        EXPECT_EQ(a, frame->commands()->action(CommandActions::idOf(a)));   // the same action as the menu's
    }
    // The toolbar names Add File "Check In" and Move "Move File", unlike the menu captions.
    const std::vector<std::pair<int, std::string>> expected = {
        {cmd::CreateRepository, "Create Repository"}, {cmd::DeleteRepository, "Delete Repository"},
        {cmd::AddFile, "Check In"},                   {cmd::CheckOut, "Check Out"},
        {cmd::ViewFile, "View File"},                 {cmd::MoveFile, "Move File"},
        {cmd::DeleteFile, "Delete File"},             {cmd::HelpTopics, "Help Topics"}};
    EXPECT_EQ(toolbar, expected);
    EXPECT_EQ(frame->standardToolBar()->windowTitle(), "Standard");
    EXPECT_EQ(frame->standardToolBar()->iconSize(), QSize(24, 22));
    EXPECT_EQ(frame->toolBarArea(frame->standardToolBar()), Qt::TopToolBarArea);

    // Commands whose work is not part of this window do nothing when triggered.
    ScriptedPrompt prompt;
    frame->commands()->action(cmd::SendByEMail)->trigger();
    EXPECT_TRUE(prompt.calls().isEmpty());
}

TEST_F(MainFrameTest, StatusPanesDockPaneTimerAndPages)
{
    auto frame = makeFrame();
    // Before any resize the three panes show only their labels.
    EXPECT_EQ(frame->statusPane(0)->text(), "Current Repository:");
    EXPECT_EQ(frame->statusPane(1)->text(), "Current File:");
    EXPECT_EQ(frame->statusPane(2)->text(), "Files Count:");

    frame->show();
    frame->resize(900, 600);
    // Resizing takes effect through the event loop, so the test waits for the new size before
    // reading the widths.
    ASSERT_TRUE(waitFor([&] { return frame->width() == 900 && frame->height() == 600; }));
    const auto widths = status_pane_widths(900);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frame->statusPane(i)->paneWidth(), widths[static_cast<size_t>(i)]);
    // The requested rows are 360 and 240, the same 3 to 2 split that data_splitter_rows(500) gives
    // as 300 and 200.
    EXPECT_EQ(frame->childView()->requestedDataRows(), (std::array<int, 2>{360, 240}));

    QDockWidget* pane = frame->dataBasePane();
    EXPECT_EQ(pane->windowTitle(), "DataBase List");
    EXPECT_EQ(frame->dockWidgetArea(pane), Qt::LeftDockWidgetArea);
    // The database list pane cannot be closed.
    EXPECT_FALSE(pane->features() & QDockWidget::DockWidgetClosable);
    EXPECT_EQ(pane->widget(), reinterpret_cast<QWidget*>(frame->taskPanel()));

    EXPECT_TRUE(frame->watchListTimer()->isActive());
    // The watch list timer runs every 20 seconds from the start.
    EXPECT_EQ(frame->watchListTimer()->interval(), 20000);
    EXPECT_EQ(frame->imageList().size(), 3u);

    CChildView* view = frame->childView();
    EXPECT_EQ(view->reportView()->objectName(), "CReportView");
    EXPECT_EQ(view->memoView()->objectName(), "CMemoView");
    EXPECT_EQ(view->dataSplitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(view->datePicker()->objectName(), "CDummy_FormView");
    EXPECT_EQ(view->calendarView()->objectName(), "CCalendarDemoView");
    EXPECT_EQ(view->calendarSplitter()->orientation(), Qt::Horizontal);
    EXPECT_EQ(view->onlineUserView()->objectName(), "COnlineUserView");
    // Messaging runs as soon as the frame is built.
    EXPECT_TRUE(view->isMessagingRunning());
}

TEST_F(MainFrameTest, FreshHomeGetsDefaultStoresAndCounter)
{
    // Building a frame on a fresh home creates the default Version and Baseline stores, each as a
    // .cir and a .cag file.
    auto frame = makeFrame();
    for (const char* f : {"data/default.cir", "data/default.cag", "data/baseline/default.cir",
                          "data/baseline/default.cag"})
        EXPECT_TRUE(fileExists(home.path(f))) << f;
    EXPECT_EQ(frame->defaultStoreStatus(), 0);
    EXPECT_EQ(frame->globalIdStatus(), 0);
    EXPECT_EQ(frame->globalId(), 1);
    // The counter starts at 1 and is stored as four bytes, low byte first.
    EXPECT_EQ(readFileBytes(home.path("conf/globalid")), std::string("\x01\x00\x00\x00", 4));
}

TEST_F(MainFrameTest, DamagedCounterGoesOnPastTheStoredRevisionsAndTheUserIsTold)
{
    // Versions up to revision 300, the highest in a baseline of a listed database.
    const std::string docs = home.makeDatabase("Docs");
    ASSERT_TRUE(home.writeConf("database.list", "Docs|" + docs + "|\r\n"));
    std::filesystem::create_directories(home.path("data/baseline"));
    // The counter is set before each addVersion, so the default store's version sits below, and
    // the Docs baseline version at, the highest revision, 300.
    home.setCounter(12);
    home.addVersion(data(), RepositoryKind::Version, "default", "a.txt", "a");
    home.setCounter(300);
    home.addVersion(docs, RepositoryKind::Baseline, "release", "b.txt", "b");

    // Zero and negative counters count as damaged. Each pass writes the damaged value, builds a
    // new frame and expects the counter to go on at 301, the highest stored revision plus one.
    // That value must be written back to the file, with exactly one warning.
    for (const int32_t damaged : {0, INT32_MIN, -1}) {
        SCOPED_TRACE(damaged);
        home.setCounter(damaged);
        ScriptedPrompt prompt;
        auto frame = makeFrame();
        EXPECT_EQ(frame->globalIdStatus(), 0);
        EXPECT_EQ(frame->globalId(), 301);
        EXPECT_EQ(home.counter(), 301);
        ASSERT_EQ(prompt.messages().size(), 1);
        EXPECT_EQ(prompt.messages()[0].caption, "WARNING!");
        EXPECT_EQ(prompt.messages()[0].icon, Prompt::Icon::Warning);
        EXPECT_EQ(prompt.messages()[0].text, "The revision counter was damaged: it now goes on at 301, after the "
                                             "highest revision number stored.");
    }
}

namespace {

// Captions of the tab bar's tabs, in order.
std::vector<std::string> tab_texts(const CChildView* view)
{
    std::vector<std::string> t;
    for (int i = 0; i < view->tabs()->count(); ++i)
        t.push_back(view->tabs()->tabText(i).toStdString());
    return t;
}

}  // namespace

TEST_F(MainFrameTest, TabsFollowTheViewSettings)
{
    // An empty config.ini shows all three tabs; each View key set to 0 hides its tab.
    struct { const char* ini; std::vector<std::string> tabs; } cases[] = {
        {"", {"Repository Data", "Calendar and Plan", "Online User"}},
        {"[View]\nCalendar=0\nOnlineUser=1\n", {"Repository Data", "Online User"}},
        {"[View]\nCalendar=0\nOnlineUser=0\n", {"Repository Data"}},
        {"[View]\nCalendar=1\nOnlineUser=0\n", {"Repository Data", "Calendar and Plan"}},
    };
    for (const auto& c : cases) {
        home.writeConf("config.ini", c.ini);
        // A new frame per case, since the tabs are set up from config.ini when the frame is built.
        auto frame = makeFrame();
        CChildView* view = frame->childView();
        EXPECT_EQ(tab_texts(view), c.tabs) << c.ini;
        EXPECT_EQ(view->tabs()->currentIndex(), 0);
        // Hidden pages still exist, and the messaging runs whatever the settings say.
        EXPECT_NE(view->calendarView(), nullptr);
        EXPECT_NE(view->onlineUserView(), nullptr);
        EXPECT_TRUE(view->isMessagingRunning());
        // Tab 0 carries its own colours: dark red behind white text, bright red when selected.
        const CExcelTabCtrl::TabColours* colours = view->tabs()->tabColours(0);
        ASSERT_NE(colours, nullptr);
        EXPECT_EQ(colours->back, QColor(0x80, 0, 0));
        EXPECT_EQ(colours->text, QColor(Qt::white));
        EXPECT_EQ(colours->selectedBack, QColor(0xFF, 0, 0));
        EXPECT_EQ(colours->selectedText, QColor(Qt::white));
    }
}

// Turning a view off removes its tab and writes 0; turning it on appends the tab at the end,
// selects it and writes 1.
TEST_F(MainFrameTest, ViewTogglesAppendSelectAndWriteConfig)
{
    auto frame = makeFrame();
    CChildView* view = frame->childView();
    const std::string ini = home.path("conf/config.ini");
    QAction* calendar = frame->commands()->action(cmd::ViewCalendar);
    QAction* online = frame->commands()->action(cmd::ViewOnlineUser);
    EXPECT_TRUE(calendar->isChecked());

    calendar->trigger();
    EXPECT_EQ(tab_texts(view), (std::vector<std::string>{"Repository Data", "Online User"}));
    EXPECT_EQ(GetPrivateProfileInt(ini, "View", "Calendar", -1), 0);
    EXPECT_FALSE(calendar->isChecked());

    calendar->trigger();
    EXPECT_EQ(tab_texts(view), (std::vector<std::string>{"Repository Data", "Online User", "Calendar and Plan"}));
    EXPECT_EQ(view->tabs()->currentIndex(), 2);
    EXPECT_EQ(view->calendarTab(), 2);
    EXPECT_EQ(view->tabs()->widget(2), view->calendarSplitter());
    EXPECT_EQ(GetPrivateProfileInt(ini, "View", "Calendar", -1), 1);
    EXPECT_TRUE(calendar->isChecked());

    // Toggling Online User off and on moves its tab behind Calendar and Plan, to index 2.
    online->trigger();
    online->trigger();
    EXPECT_EQ(tab_texts(view), (std::vector<std::string>{"Repository Data", "Calendar and Plan", "Online User"}));
    EXPECT_EQ(view->tabs()->currentIndex(), 2);
    EXPECT_EQ(view->onlineUserTab(), 2);
    EXPECT_EQ(view->tabs()->widget(2), view->onlineUserView());
    EXPECT_EQ(GetPrivateProfileInt(ini, "View", "OnlineUser", -1), 1);

    // The next start reads what the toggles wrote.
    calendar->trigger();
    // The first frame is destroyed before the second is built, and the second then reads
    // Calendar=0 from the file.
    frame.reset();
    auto again = makeFrame();
    EXPECT_EQ(tab_texts(again->childView()), (std::vector<std::string>{"Repository Data", "Online User"}));
}

// A toggle whose config.ini cannot be written still shows or hides its tab, and each toggle tells
// the user in one box that the next start will not have it.
TEST_F(MainFrameTest, AViewToggleThatCannotBeKeptIsToldEachTime)
{
    // config.ini is replaced by a link to itself, so every write fails with too many levels of
    // symbolic links.
    const std::string ini = home.path("conf/config.ini");
    std::filesystem::remove(ini);
    ASSERT_EQ(::symlink(ini.c_str(), ini.c_str()), 0);   // a link that leads to itself
    auto frame = makeFrame();
    ScriptedPrompt prompt;
    CChildView* view = frame->childView();
    QAction* calendar = frame->commands()->action(cmd::ViewCalendar);
    const QString told = QString::fromStdString("The change holds only until the program ends, as " + ini +
                                                " cannot be written: Too many levels of symbolic links!");

    // The first toggle hides the tab and unchecks the action even though nothing is kept.
    calendar->trigger();
    EXPECT_EQ(tab_texts(view), (std::vector<std::string>{"Repository Data", "Online User"}));
    EXPECT_FALSE(calendar->isChecked());
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    EXPECT_EQ(prompt.messages()[0].text, told);

    // Turning it back on shows the tab again and raises a second, identical box.
    calendar->trigger();
    EXPECT_EQ(tab_texts(view), (std::vector<std::string>{"Repository Data", "Online User", "Calendar and Plan"}));
    EXPECT_TRUE(calendar->isChecked());
    ASSERT_EQ(prompt.messages().size(), 2);
    EXPECT_EQ(prompt.messages()[1].text, told);
}

namespace {

// Every key that holds values, with its values as "name=type:value", under every root.
void collect(const Registry& reg, RegRoot root, const std::string& key, std::map<std::string, std::vector<std::string>>& out)
{
    std::vector<std::string> values;
    if (!key.empty()) {
        for (const std::string& name : reg.valueNames(root, key)) {
            auto v = reg.query(root, key, name);
            // A value that cannot be read is left out.
            if (!v)
                continue;
            values.push_back(name + "=" + (v->type == RegValue::Type::Dword ? "dword:" + std::to_string(v->dword)
                                                                          : "sz:" + v->text));
        }
        if (!values.empty())
            out[std::to_string(static_cast<int>(root)) + ":" + key] = values;
    }
    for (const std::string& sub : reg.subKeys(root, key))
        collect(reg, root, key.empty() ? sub : key + "\\" + sub, out);
}

// Opens the registry kept in folder and collects all three roots from their top; the map is empty
// when no value exists anywhere.
std::map<std::string, std::vector<std::string>> registry_contents(const std::string& folder)
{
    Registry reg(folder);
    std::map<std::string, std::vector<std::string>> out;
    for (RegRoot root : {RegRoot::ClassesRoot, RegRoot::CurrentUser, RegRoot::LocalMachine})
        collect(reg, root, "", out);
    return out;
}

}  // namespace

TEST_F(MainFrameTest, FirstStartWritesExactlyTheSevenIntegrationKeys)
{
    // A fresh home counts as a first start.
    EXPECT_EQ(is_first_start(Home(home.root())), 1);
    auto frame = makeFrame(1);
    // Zero failures means every integration key was written.
    EXPECT_EQ(frame->integrationKeyFailures(), 0);

    // The six add-in keys share these four values.
    const std::vector<std::string> addin = {"LoadBehavior=dword:3", "CommandLineSafe=dword:1",
                                            "FriendlyName=sz:Check into Fennimo", "Description=sz:Check into Fennimo"};
    const std::string cu = std::to_string(static_cast<int>(RegRoot::CurrentUser)) + ":";
    std::map<std::string, std::vector<std::string>> expected = {
        {std::to_string(static_cast<int>(RegRoot::ClassesRoot)) + ":*\\shellex\\ContextMenuHandlers\\Fennimo",
         {"=sz:{A516D459-F9BF-489C-951D-0E63AF587D10}"}},
        {cu + "Software\\Microsoft\\Office\\Excel\\Addins\\Fiorel.Addin", addin},
        {cu + "Software\\Microsoft\\Office\\PowerPoint\\Addins\\Dovrel.Addin", addin},
        {cu + "Software\\Microsoft\\Office\\Word\\Addins\\Estrel.Addin", addin},
        {cu + "Software\\Microsoft\\Office\\MS Project\\Addins\\Cindrel.Addin", addin},
        {cu + "Software\\Microsoft\\visio\\Addins\\Gantrel.Addin", addin},
        {cu + "Software\\Microsoft\\Office\\Outlook\\Addins\\Ambrel.CAddin", addin},
    };
    auto got = registry_contents(home.registryFolder());
    // Value order inside a key is the registry's business; compare as sets.
    for (auto* m : {&got, &expected})
        for (auto& [k, v] : *m)
            std::sort(v.begin(), v.end());
    EXPECT_EQ(got, expected);
}

TEST_F(MainFrameTest, LaterStartWritesNoRegistryKey)
{
    // An existing repository.xml makes this start not the first.
    home.writeConf("repository.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<database>\r\n</database>");
    const int first = is_first_start(Home(home.root()));
    EXPECT_EQ(first, 0);
    auto frame = makeFrame(first);
    // A start that is not the first is expected to report -1 here and to write no key.
    EXPECT_EQ(frame->integrationKeyFailures(), -1);
    EXPECT_TRUE(registry_contents(home.registryFolder()).empty());
}

// Without a tray, close and Quit only minimise and raiseWindow brings the window back; only Exit
// shuts the frame down.
TEST_F(MainFrameTest, CloseWithoutTrayMinimisesAndExitEndsInOrder)
{
    auto frame = makeFrame();
    frame->show();
    ASSERT_TRUE(waitFor([&] { return frame->isVisible(); }));

    // No tray here: closing or Quit must leave the window reachable.
    frame->close();
    frame->commands()->action(cmd::Quit)->trigger();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isMinimized());
    EXPECT_FALSE(frame->isHiddenToTray());
    EXPECT_FALSE(frame->isShutDown());

    // A second start raises it.
    frame->raiseWindow();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isMinimized());

    // A window hidden some other way comes back as well, and its groups and pages stay as they were.
    frame->hide();
    frame->raiseWindow();
    EXPECT_TRUE(frame->isVisible());

    // Exit stops messaging and the watch list timer and hides the window.
    frame->commands()->action(cmd::TrayExit)->trigger();
    EXPECT_TRUE(frame->isShutDown());
    EXPECT_FALSE(frame->childView()->isMessagingRunning());
    EXPECT_FALSE(frame->watchListTimer()->isActive());
    EXPECT_FALSE(frame->isVisible());
}

namespace {

// The frame on a desktop that shows tray icons; the balloons it asks for are kept.
class TrayFrame : public CMainFrame {
public:
    using CMainFrame::CMainFrame;

    QStringList balloons;   // "title|text" each

protected:
    bool systemTrayAvailable() const override { return true; }
    void showTrayBalloon(const QString& title, const QString& text) override { balloons << title + "|" + text; }
};

}  // namespace

// With a tray, close and Quit hide the window to the tray and show a balloon each time, while
// groups and pages keep their state. Open and raiseWindow show it again, and Exit also hides the
// icon.
TEST_F(MainFrameTest, CloseHidesToTrayAndTrayBringsItBack)
{
    TrayFrame frame(Home(home.root()), 0);
    frame.show();
    ASSERT_TRUE(waitFor([&] { return frame.isVisible(); }));

    frame.close();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_TRUE(frame.isHiddenToTray());
    EXPECT_TRUE(frame.trayIcon()->isVisible());
    EXPECT_EQ(frame.trayIcon()->toolTip(), "Tessaly");
    EXPECT_EQ(frame.balloons, QStringList{"Tessaly is still running here|You can operate it by dobule-click your mouse "
                                          "left-button or right-button"});
    EXPECT_FALSE(frame.isShutDown());
    // Hidden is not "not shown": the database groups and the pages keep their state.
    EXPECT_TRUE(frame.taskPanel()->group(0)->isShown());
    EXPECT_EQ(frame.childView()->tabs()->count(), 3);

    QMenu* trayMenu = frame.trayIcon()->contextMenu();
    ASSERT_NE(trayMenu, nullptr);
    // The tray menu holds Exit, then Open.
    EXPECT_EQ(describe(trayMenu), items({item(cmd::TrayExit, "&Exit"), item(cmd::TrayOpen, "&Open Tessaly")}));
    frame.commands()->action(cmd::TrayOpen)->trigger();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_FALSE(frame.isHiddenToTray());
    // The icon stays after the window is shown again.
    EXPECT_TRUE(frame.trayIcon()->isVisible());

    frame.commands()->action(cmd::Quit)->trigger();
    EXPECT_TRUE(frame.isHiddenToTray());
    EXPECT_EQ(frame.balloons.size(), 2);   // every hiding shows the balloon again
    frame.raiseWindow();   // a second start while hidden
    EXPECT_TRUE(frame.isVisible());

    frame.commands()->action(cmd::TrayExit)->trigger();
    EXPECT_TRUE(frame.isShutDown());
    EXPECT_FALSE(frame.trayIcon()->isVisible());
}

// Single clicks, middle clicks, context requests and unknown reasons leave the window hidden; only
// a double click shows it again, and it adds no balloon.
TEST_F(MainFrameTest, OnlyADoubleClickOnTheTrayIconBringsTheWindowBack)
{
    TrayFrame frame(Home(home.root()), 0);
    frame.show();
    ASSERT_TRUE(waitFor([&] { return frame.isVisible(); }));
    frame.close();
    ASSERT_TRUE(frame.isHiddenToTray());

    for (QSystemTrayIcon::ActivationReason other :
         {QSystemTrayIcon::Trigger, QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Context, QSystemTrayIcon::Unknown}) {
        SCOPED_TRACE(int(other));
        emit frame.trayIcon()->activated(other);
        EXPECT_FALSE(frame.isVisible());
        EXPECT_TRUE(frame.isHiddenToTray());
    }
    emit frame.trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_FALSE(frame.isHiddenToTray());
    EXPECT_TRUE(frame.trayIcon()->isVisible());
    EXPECT_EQ(frame.balloons.size(), 1);
    // A double click on the icon of a window already shown leaves it shown.
    emit frame.trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(frame.isVisible());

    // A minimised window comes back to its normal state.
    frame.showMinimized();
    frame.close();
    emit frame.trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_FALSE(frame.isMinimized());
}
