// The main window of Quillet: it assembles the menus, toolbar, status bar, the database list pane, the tabs and the tray icon.
#pragma once
#include <QMainWindow>
#include <QIcon>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "CommandState.h"
#include "ConfigIni.h"
#include "CurrentRepository.h"
#include "DataBasePanel.h"
#include "FrameStatusBar.h"
#include "Home.h"
#include "RepositoryTreeCommands.h"

class CChildView;
class CMemoView;
class CReportView;
class EmailCommand;
class CommandActions;
class QDockWidget;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class StatusPane;
class VersionCommands;
class VersionViewCommands;
class WatchListMonitor;
struct MenuEntry;

// First start: conf/repository.xml does not exist yet (the program writes it from then on).
int is_first_start(const Home& home);

// The database pages live in DataBasePanel, the open repository in CurrentRepository and the
// commands in their command classes; the frame builds the windows and connects the actions.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* TrayTip = "Tessaly";
    static constexpr const char* BalloonTitle = "Tessaly is still running here";
    static constexpr const char* BalloonText =
        "You can operate it by dobule-click your mouse left-button or right-button";

    // `home` must name an existing folder. Builds the whole window in the order the program
    // relies on; the window starts hidden.
    CMainFrame(const Home& home, int firstStart, QWidget* parent = nullptr);
    ~CMainFrame() override;

    const FrameState& state() const { return m_state; }
    const Settings& settings() const { return m_settings; }
    const std::vector<DataBaseEntry>& dataBases() const { return m_panel->dataBases(); }
    int32_t globalId() const { return m_nGlobalId; }
    // Results of the start-up steps that write files: 0, or the failing step's code.
    int defaultStoreStatus() const { return m_defaultStoreStatus; }
    int globalIdStatus() const { return m_globalIdStatus; }
    // Keys that could not be written at the first start; -1 when none were to be written.
    int integrationKeyFailures() const { return m_integrationKeyFailures; }

    CChildView* childView() const { return m_wndChildView; }
    DataBasePanel* dataBasePanel() const { return m_panel; }
    CTaskPanel* taskPanel() const { return m_panel->taskPanel(); }
    QDockWidget* dataBasePane() const { return m_dataBasePane; }
    CommandActions* commands() const { return m_commands; }
    QToolBar* standardToolBar() const { return m_toolBar; }
    StatusPane* statusPane(int index) const { return m_statusBar->pane(index); }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    QTimer* watchListTimer() const { return m_watchListTimer; }
    // The pass the watch-list timer runs, with its notices.
    WatchListMonitor* watchListMonitor() const { return m_watchMonitor; }
    const std::vector<QIcon>& imageList() const { return m_imageList; }
    CReportView* reportView() const;
    CMemoView* memoView() const;

    CMyTabCtrl* dataBasePage(int index) const { return m_panel->dataBasePage(index); }
    CMyTabCtrl* currentPage() const { return m_panel->currentPage(); }
    CVersionTreeView* currentTree() const { return m_panel->currentTree(); }
    int dataBaseCount() const { return m_panel->dataBaseCount(); }
    DataBaseEntry dataBase(int index) const { return m_panel->dataBase(index); }
    bool isDataBaseShown(int index) const { return m_panel->isDataBaseShown(index); }
    // The popup menus of the trees and of the version report, by `popup_menu` id.
    QMenu* popupMenu(int menuId) const;

    // The repository every version command works on; closed when `isOpen()` is false.
    const OpenRepository& openRepository() const { return m_current->open(); }
    // Closes the current repository and empties the report, the memo view and the status panes;
    // the current database and the trees stay as they are.
    void clearCurrentRepository() { m_current->clear(); }
    // Writes conf/repository.xml from the trees of the default database and every shown one.
    RepositoryXml::Status writeRepositoryTrees(int* error = nullptr) const { return m_panel->writeRepositoryTrees(error); }

    // The commands on the trees: Create, Rename, Delete Repository and the baseline commands.
    RepositoryTreeCommands* treeCommands() const { return m_treeCommands.get(); }
    void createRepository() { m_treeCommands->createRepository(); }
    void renameRepository() { m_treeCommands->renameRepository(); }
    void deleteRepository() { m_treeCommands->deleteRepository(); }
    // Add File, Add Multiple File, Delete, Check Out, Get Latest Version and View Change Log,
    // on the open repository.
    VersionCommands* versionCommands() const { return m_versionCommands.get(); }
    // View File, Add Memo, Find, Find Next and Move, on the open repository; the find state of
    // both kinds lives there.
    VersionViewCommands* versionViewCommands() const { return m_versionView.get(); }
    // Send By E-Mail: the focused version to the recipients picked, through the desktop's mail client.
    void sendByEmail();
    void sendByIM();

    // Edit DataBase List.
    void editDataBaseList();
    // Option: the Options dialog; what changed is written to config.ini and applied at once.
    void showOptions();
    // The Help menu: the help file and the web page on the desktop (their results), and the About box.
    int showHelpTopics();
    int openWebPage();

    // The state the repository commands are decided from, and its application to the actions.
    CommandStateInput commandStateInput() const;
    void updateCommandStates();
    // Login and Chat from the online state; applied whenever it changes.
    void applyImStates();
    // Chat: pick an online user and open (or raise) the window for that user.
    void chatWithOnlineUser();

    // Closing the window hides it behind the tray icon, or minimises it where there is no tray.
    void hideToTray();
    void showFromTray();
    // Another start of the program asked for this window.
    void raiseWindow();
    bool isHiddenToTray() const { return m_hiddenToTray; }

    // View > Calendar and Plan / Online User: toggles the tab and writes the setting.
    // Returns the result of writing config.ini (0 written).
    int toggleViewCalendar();
    int toggleViewOnlineUser();

    // Every normal end of the program: runs shutdown() and ends the event loop.
    void endProgram();
    // The shutdown steps, in order; runs once, whichever way the program ends.
    void shutdown();
    bool isShutDown() const { return m_shutDown; }

protected:
    // Whether the desktop shows tray icons now.
    virtual bool systemTrayAvailable() const;
    // Shows the tray icon's information balloon.
    virtual void showTrayBalloon(const QString& title, const QString& text);
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void writeIntegrationKeys();
    void createGlobalId();
    void createMenuBar();
    void createToolBar();
    void createDataBasePane();
    void startWatchListTimer();
    void createTrayIcon();
    CommandHost commandHost();
    void createCommands();
    void connectCommands();
    void updateViewChecks();
    QMenu* buildMenu(const MenuEntry& popup, QWidget* parent);
    void createPopupMenus();
    void connectRepositoryViews();
    void findInMemo(bool next);
    void moveFile();
    // Shows or hides the View tab of `setting` and writes [View] `key`; the result of the write.
    int toggleViewTab(int& setting, const char* caption, int (CChildView::*append)(), const char* key);

    FrameState m_state;
    int32_t m_nGlobalId = 0;
    int m_globalIdStatus = 0;
    int m_defaultStoreStatus = 0;
    int m_integrationKeyFailures = -1;
    Settings m_settings;
    std::vector<QIcon> m_imageList;

    CChildView* m_wndChildView = nullptr;
    std::unique_ptr<FrameStatusBar> m_statusBar;
    std::unique_ptr<CurrentRepository> m_current;
    DataBasePanel* m_panel = nullptr;              // owned through Qt parents
    QDockWidget* m_dataBasePane = nullptr;
    CommandActions* m_commands = nullptr;
    QToolBar* m_toolBar = nullptr;
    QTimer* m_watchListTimer = nullptr;
    WatchListMonitor* m_watchMonitor = nullptr;   // owned through Qt parents
    QSystemTrayIcon* m_trayIcon = nullptr;
    std::unique_ptr<QMenu> m_trayMenu;
    std::map<int, QMenu*> m_popupMenus;           // owned through Qt parents
    std::unique_ptr<RepositoryTreeCommands> m_treeCommands;
    std::unique_ptr<VersionCommands> m_versionCommands;
    std::unique_ptr<VersionViewCommands> m_versionView;
    std::unique_ptr<EmailCommand> m_email;

    bool m_trayAvailable = false;
    bool m_hiddenToTray = false;
    bool m_ending = false;
    bool m_shutDown = false;
};
