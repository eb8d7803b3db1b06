// The main window of Quillet: menus, toolbar, status bar, the database list pane, the tabs and the tray icon.
#pragma once
#include <QMainWindow>
#include <QIcon>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCreateRepository.h"
#include "CVersionTreeView.h"
#include "CommandState.h"
#include "ConfigIni.h"
#include "DataBaseList.h"
#include "DataBasePages.h"
#include "Home.h"
#include "OpenRepository.h"
#include "RepositoryCommands.h"
#include "RepositoryXml.h"
#include "mylib_dbm.h"

class CChildView;
class CMemoView;
class CMyTabCtrl;
class CReportView;
class CTaskPanel;
class CTaskPanelGroup;
class CommandActions;
class QDockWidget;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class StatusPane;
class VersionCommands;
class VersionViewCommands;
struct VersionViewContext;
class EmailCommand;
class WatchListMonitor;
struct MenuEntry;

// What the whole program shares about where it works.
struct FrameState {
    Home home;
    std::string dataRoot;   // folder of the current database with a trailing '/'; empty when none
    int currentDb = -1;     // index into the database list; 0 the default database; -1 none
    int firstStart = 0;     // 1 during the first start after installation
};

// First start: conf/repository.xml does not exist yet (the program writes it from then on).
int is_first_start(const Home& home);

// The frame is also the database pages the Edit DataBase List dialog adds and hides.
class CMainFrame : public QMainWindow, public DataBasePages {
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
    const std::vector<DataBaseEntry>& dataBases() const { return m_dataBases; }
    int32_t globalId() const { return m_nGlobalId; }
    // Results of the start-up steps that write files: 0, or the failing step's code.
    int defaultStoreStatus() const { return m_defaultStoreStatus; }
    int globalIdStatus() const { return m_globalIdStatus; }
    // Keys that could not be written at the first start; -1 when none were to be written.
    int integrationKeyFailures() const { return m_integrationKeyFailures; }

    CChildView* childView() const { return m_wndChildView; }
    CTaskPanel* taskPanel() const { return m_wndTaskPanel; }
    QDockWidget* dataBasePane() const { return m_dataBasePane; }
    CommandActions* commands() const { return m_commands; }
    QToolBar* standardToolBar() const { return m_toolBar; }
    StatusPane* statusPane(int index) const;
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    QTimer* watchListTimer() const { return m_watchListTimer; }
    // The pass the watch-list timer runs, with its notices.
    WatchListMonitor* watchListMonitor() const { return m_watchMonitor; }
    const std::vector<QIcon>& imageList() const { return m_imageList; }
    CReportView* reportView() const;
    CMemoView* memoView() const;

    // The page of a database (null when there is none), and the page and tree the repository
    // commands work on: those of the current database and the tab it shows.
    CMyTabCtrl* dataBasePage(int index) const;
    CMyTabCtrl* currentPage() const;
    CVersionTreeView* currentTree() const;
    // The popup menus of the trees (166, 167, 168, 270, 271) and of the version report (269).
    QMenu* popupMenu(int menuId) const;

    // The repository every version command works on; closed when `isOpen()` is false.
    const OpenRepository& openRepository() const { return m_open; }
    // Closes the current repository and empties the report, the memo view and the status panes;
    // the current database and the trees stay as they are.
    void clearCurrentRepository() override;

    // The database pages as the database list dialog changes them.
    int dataBaseCount() const override { return static_cast<int>(m_dataBases.size()); }
    DataBaseEntry dataBase(int index) const override;
    bool isDataBaseShown(int index) const override;
    int currentDataBase() const override { return m_state.currentDb; }
    int openRepositoryDataBase() const override { return m_pStore ? m_open.dbIndex : -1; }
    int addDataBasePage(const DataBaseEntry& entry) override;
    void hideDataBasePage(int index) override;
    void setCurrentDataBase(int index, bool collapseRoots) override;

    // Writes conf/repository.xml from the trees of the default database and every shown one.
    RepositoryXml::Status writeRepositoryTrees(int* error = nullptr) const;

    // The repository commands and the tree commands of the "&DataBase" menu.
    void createRepository();
    void renameRepository();
    void deleteRepository();
    void expandAll();
    void collapseAll();

    // The baseline commands, on the baseline selected in the current database's BaseLine tree.
    void editFileList();
    void lockBaseline();
    void unlockBaseline();
    // Edit DataBase List.
    void editDataBaseList();
    // Edit Watch List: the Watch List dialog, which writes watch.list itself.
    void editWatchList();
    // Option: the Options dialog; what changed is written to config.ini and applied at once.
    void showOptions();
    // Add File, Add Multiple File, Delete, Check Out, Get Latest Version and View Change Log,
    // on the open repository.
    VersionCommands* versionCommands() const { return m_versionCommands.get(); }
    // View File, Add Memo, Find, Find Next and Move, on the open repository; the find state of
    // both kinds lives there.
    VersionViewCommands* versionViewCommands() const { return m_versionView.get(); }
    void viewFile();
    void addMemo();
    void findInMemo(bool next);
    void moveFile();
    // Send By E-Mail: the focused version to the recipients picked, through the desktop's mail client.
    void sendByEmail();

    // The Help menu: the help file and the web page on the desktop (their results; no message
    // either way), and the About box.
    int showHelpTopics();
    int openWebPage();
    void showAbout();

    // The state the repository commands are decided from, and its application to the actions.
    CommandStateInput commandStateInput() const;
    void updateCommandStates();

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
    void createDefaultStores();
    void loadConfig();
    void createStatusBar();
    void writeIntegrationKeys();
    void createGlobalId();
    void setStatusPaneWidths(int clientWidth);
    void createTaskPanel();
    void loadDataBaseList();
    void createMenuBar();
    void createToolBar();
    // `listStores`: a page added while the program runs, whose trees come from the store files
    // when repository.xml holds nothing of its database.
    int createDataBaseTab(int index, bool listStores = false);
    void createDataBasePane();
    void startWatchListTimer();
    void chooseCurrentDatabase();
    void createTrayIcon();
    void connectCommands();
    void createVersionCommands();
    VersionViewContext versionViewContext();
    void updateViewChecks();
    QMenu* buildMenu(const MenuEntry& popup, QWidget* parent);
    void createPopupMenus();
    void connectRepositoryViews();

    // The trees of a new page: from repository.xml, or listed from the store files.
    void fillRepositoryTrees(CMyTabCtrl* page, bool listStores = false);
    void connectPage(CMyTabCtrl* page);
    void onTreeSelectionChanged(CMyTabCtrl* page, CVersionTreeView* tree, QTreeWidgetItem* current);
    void onTreeFocusEntered(CMyTabCtrl* page, CVersionTreeView* tree);
    void onKindChanged(CMyTabCtrl* page, RepositoryKind kind);
    void onTreeContextMenu(CMyTabCtrl* page, CVersionTreeView* tree, const QPoint& globalPos,
                           CVersionTreeView::ItemKind itemKind);

    // Makes the page's database the current one, with the highlighted group.
    void makeDatabaseCurrent(CMyTabCtrl* page);
    // Moves the current database and the highlight to the page's database (none for null);
    // returns its group.
    CTaskPanelGroup* markCurrentDatabase(const CMyTabCtrl* page);
    void setShownGroupsExpanded(bool expanded);
    // Shows or hides the View tab of `setting` and writes [View] `key`; the result of the write.
    int toggleViewTab(int& setting, const char* caption, int (CChildView::*append)(), const char* key);
    // Opens what a tree item names: a repository, or nothing for the root or no item.
    void loadItem(CMyTabCtrl* page, CVersionTreeView* tree, QTreeWidgetItem* item);
    bool loadRepository(CMyTabCtrl* page, CVersionTreeView* tree, QTreeWidgetItem* item);
    void closeRepository();
    void resetRepositoryViews();
    bool isOpenRepository(const std::string& dbFolder, RepositoryKind kind, const std::string& name) const;
    // A version left a baseline's store through its file list; the report follows when it shows that store.
    // The Edit BaseLine File List dialog, modal, for the baseline `name` of the database folder.
    void runBaselineFileList(const std::string& folder, const std::string& name);
    // `baseline` is the name as the bytes of its store files.
    void onBaselineVersionDeleted(const std::string& dbFolder, const std::string& baseline);
    void setBaselineLock(bool lock);

    // The name dialog of Create and Rename; false when it was cancelled.
    bool askRepositoryName(CCreateRepository::Mode mode, const std::string& dbFolder, RepositoryKind kind,
                           QString& name);
    void showRepositoryMessage(const RepositoryMessage& message);
    // The selected repository of the current tree, when Rename (`renaming`) or Delete may change it.
    struct SelectedRepository {
        CMyTabCtrl* page = nullptr;
        CVersionTreeView* tree = nullptr;
        QTreeWidgetItem* item = nullptr;
        std::string name;
    };
    // Null when nothing is selected, or when the repository may not be changed (said in a box).
    std::optional<SelectedRepository> changeableRepository(bool renaming);
    // After a command changed a tree: repository.xml follows at once.
    void saveRepositoryTrees();

    FrameState m_state;
    int32_t m_nGlobalId = 0;
    int m_globalIdStatus = 0;
    int m_defaultStoreStatus = 0;
    int m_integrationKeyFailures = -1;
    std::vector<DataBaseEntry> m_dataBases;
    // The open store of the current repository and which repository it is; none is open at
    // start. m_open.store points into m_pStore.
    std::unique_ptr<mylib_dbm> m_pStore;
    OpenRepository m_open;
    CVersionTreeView* m_openTree = nullptr;   // the tree whose item shows the open repository
    std::vector<CMyTabCtrl*> m_pages;         // one per database, owned through Qt parents
    RepositoryXml m_repositoryXml;            // read once at start
    bool m_invalidConfigShown = false;
    bool m_invalidProjectShown = false;
    Settings m_settings;
    std::vector<QIcon> m_imageList;

    CChildView* m_wndChildView = nullptr;
    std::array<StatusPane*, 3> m_panes{};
    CTaskPanel* m_wndTaskPanel = nullptr;
    QDockWidget* m_dataBasePane = nullptr;
    CommandActions* m_commands = nullptr;
    QToolBar* m_toolBar = nullptr;
    QTimer* m_watchListTimer = nullptr;
    WatchListMonitor* m_watchMonitor = nullptr;   // owned through Qt parents
    QSystemTrayIcon* m_trayIcon = nullptr;
    std::unique_ptr<QMenu> m_trayMenu;
    std::map<int, QMenu*> m_popupMenus;       // owned through Qt parents
    std::unique_ptr<VersionCommands> m_versionCommands;
    std::unique_ptr<VersionViewCommands> m_versionView;
    std::unique_ptr<EmailCommand> m_email;

    bool m_trayAvailable = false;
    bool m_hiddenToTray = false;
    bool m_ending = false;
    bool m_shutDown = false;
};
