// Construction of the main window step by step, its menus, toolbar and tray, view toggles and shutdown.
#include "CMainFrame.h"

#include "AppIcons.h"
#include "CCalendarDemoView.h"
#include "CalendarForwarders.h"
#include "BaselineFiles.h"
#include "CChildView.h"
#include "CEdit_DataBaseList.h"
#include "CMemoView.h"
#include "CMyTabCtrl.h"
#include "COnlineUserView.h"
#include "CReportView.h"
#include "CSelect_User.h"
#include "CTaskPanel.h"
#include "CWatchList.h"
#include "CommandActions.h"
#include "CommandIds.h"
#include "PopupMenuIds.h"
#include "CommandTable.h"
#include "CounterNoticeBox.h"
#include "CounterRepair.h"
#include "EmailCommand.h"
#include "MessagingBridge.h"
#include "TransferDialogs.h"
#include "FrameLayout.h"
#include "HelpCommands.h"
#include "ImCommandState.h"
#include "IntegrationKeys.h"
#include "OptionsCommand.h"
#include "Registry.h"
#include "RevisionCounter.h"
#include "StatusPane.h"
#include "TempFolder.h"
#include "VersionCommands.h"
#include "VersionViewCommands.h"
#include "WatchListMonitor.h"
#include "debug_print.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <utility>

namespace {

// One watch-list pass every 20 seconds.
constexpr int WatchListInterval = 20000;   // ms

}  // namespace

CMainFrame::CMainFrame(const Home& home, int firstStart, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QStringLiteral("Tessaly"));
    setWindowIcon(AppIcons::programIcon());
    // Without a primary screen a 1024 by 768 area is assumed. The window is at most 1000 by 700
    // and never larger than the available area.
    const QRect avail = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                         : QRect(0, 0, 1024, 768);
    resize(std::min(1000, avail.width()), std::min(700, avail.height()));

    m_state.home = home;
    m_state.firstStart = firstStart;
    // The data root ends in a slash, so names can be appended to it directly.
    m_state.dataRoot = home.data() + "/";
    m_state.currentDb = 0;
    // The home folders are made before config.ini or the revision counter is read from them.
    m_defaultStoreStatus = create_home_folders(home);

    m_settings = read_settings(m_state.home.confFile("config.ini"));
    // The child view is given the frame's height after the resize above, to set its first report
    // and memo rows.
    m_wndChildView = new CChildView(m_settings.calendar, m_settings.online_user, height(), this,
                                    QString::fromStdString(home.conf()));
    setCentralWidget(m_wndChildView);
    m_statusBar = std::make_unique<FrameStatusBar>(statusBar());
    const int clientWidth = width();
    // Integration keys are written only on a first start, and the failures are kept in
    // m_integrationKeyFailures.
    if (m_state.firstStart)
        writeIntegrationKeys();
    createGlobalId();
    m_imageList = AppIcons::repositoryImages(style());
    // Status panes are sized to the width read earlier; resizeEvent sizes them again later.
    m_statusBar->setWidths(clientWidth);
    // The host's lambdas read m_current, the status bar and the memo view only when they are
    // called, so the host can be built while m_current is still being assigned.
    m_current = std::make_unique<CurrentRepository>(commandHost());
    m_panel = new DataBasePanel(m_state, *m_current, m_settings.style, this);
    connect(m_panel, &DataBasePanel::commandStatesChanged, this, &CMainFrame::updateCommandStates);
    connect(m_panel, &DataBasePanel::contextMenuRequested, this, [this](int menuId, const QPoint& globalPos) {
        // The menu decides its command states as it opens.
        if (QMenu* menu = popupMenu(menuId))
            menu->popup(globalPos);
    });
    // The list is loaded before the actions exist. The pages are created, and the current database
    // chosen, only after the menus and the pane.
    m_panel->loadDataBaseList(m_settings.show_default_database);
    // Every menu, toolbar and tray entry takes its QAction from this one CommandActions, so a
    // state set on an action shows wherever it appears.
    m_commands = new CommandActions(this);
    createMenuBar();
    createToolBar();
    createPopupMenus();
    // Needs the popup menus just built, because the report's context menu is one of them.
    connectRepositoryViews();
    // Versions extracted in an earlier run are of no use any more.
    const TempFolderResult temp = empty_temp_folder(m_state.home.temp());
    // A failed delete is only logged, and the start goes on.
    if (temp.error != 0 || temp.failed != 0)
        debug_print("temp: %d entries not deleted, errno %d\n", temp.failed, temp.error);
    m_panel->createPages();
    createDataBasePane();
    startWatchListTimer();
    // The current database is chosen after the pages and the dock pane exist.
    m_panel->chooseCurrentDatabase(m_settings.show_default_database);

    // The tray menu reuses the actions, so it is built after the CommandActions.
    createTrayIcon();
    // The handlers are made after the panel and the current repository exist, because
    // RepositoryTreeCommands takes references to both.
    createCommands();
    connectCommands();
    // Login goes straight to the child view's startMessaging(), which makes its own checks.
    connect(m_commands->action(cmd::IMLogin), &QAction::triggered, m_wndChildView, &CChildView::startMessaging);
    connect(m_commands->action(cmd::IMChat), &QAction::triggered, this, &CMainFrame::chatWithOnlineUser);
    connect(m_wndChildView, &CChildView::onlineChanged, this, &CMainFrame::applyImStates);
    updateViewChecks();
    // The states are decided once at the end, when every action and view they read exists.
    updateCommandStates();
}

CMainFrame::~CMainFrame()
{
    // shutdown() is guarded by m_shutDown, so it does nothing here when endProgram already ran it.
    shutdown();
}

void CMainFrame::writeIntegrationKeys()
{
    Registry registry;
    m_integrationKeyFailures = WriteIntegrationKeys(registry);
}

void CMainFrame::createGlobalId()
{
    const CounterStart start = start_revision_counter(m_state.home);
    m_globalIdStatus = start.error;
    // The counter is taken only when its start reports no error; otherwise m_nGlobalId is left as
    // it was and the errno is logged.
    if (start.error == 0)
        m_nGlobalId = start.counter;
    else
        debug_print("cannot create the revision counter: errno %d\n", m_globalIdStatus);
    // A damaged counter goes on past the stored revisions; the user is told once, here.
    show_counter_notice(this, counter_start_notice(start));
}

QMenu* CMainFrame::buildMenu(const MenuEntry& popup, QWidget* parent)
{
    auto* menu = new QMenu(QString::fromStdString(popup.text), parent);
    // The states are decided again just before a menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        updateCommandStates();
        updateViewChecks();
    });
    for (const MenuEntry& e : popup.items) {
        switch (e.kind) {
        case MenuEntry::Kind::Command:
            menu->addAction(m_commands->action(e.id));
            break;
        case MenuEntry::Kind::Separator:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::Submenu:
            // Submenus are built recursively with this menu as their parent.
            menu->addMenu(buildMenu(e, menu));
            break;
        }
    }
    return menu;
}

void CMainFrame::createMenuBar()
{
    // The tray is checked once here, for the menu layout; hideToTray() checks again at each call.
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    menuBar()->setObjectName(QStringLiteral("Menu Bar"));
    for (const MenuEntry& popup : menu_bar_layout(m_trayAvailable))
        menuBar()->addMenu(buildMenu(popup, menuBar()));
}

void CMainFrame::createToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("Standard"), this);
    m_toolBar->setObjectName(QStringLiteral("Standard"));
    // 24 by 22 is the canvas size of the drawn command icons, so they show at scale 1 without
    // being rescaled.
    m_toolBar->setIconSize(QSize(24, 22));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int id : standard_toolbar_layout())
        m_toolBar->addAction(m_commands->action(id));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

CReportView* CMainFrame::reportView() const
{
    return m_wndChildView->reportView();
}

CMemoView* CMainFrame::memoView() const
{
    return m_wndChildView->memoView();
}

QMenu* CMainFrame::popupMenu(int menuId) const
{
    auto it = m_popupMenus.find(menuId);
    // An unknown menu id gives null, which the context-menu handler checks for.
    return it == m_popupMenus.end() ? nullptr : it->second;
}

void CMainFrame::createPopupMenus()
{
    for (int menuId : popup_menu_ids()) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("Menu%1").arg(menuId));
        for (int id : popup_menu_layout(menuId))
            menu->addAction(m_commands->popupAction(id));
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);
        m_popupMenus.emplace(menuId, menu);
    }
}

void CMainFrame::connectRepositoryViews()
{
    CReportView* report = reportView();
    // The report shows the VersionReport popup, and its own signal refreshes the states before the
    // menu appears.
    report->setContextMenu(popupMenu(popup_menu::VersionReport));
    connect(report, &CReportView::contextMenuAboutToShow, this, &CMainFrame::updateCommandStates);
    connect(report, &CReportView::memoChanged, memoView(), &CMemoView::setMemo);
    connect(report, &CReportView::currentFileTextChanged, m_statusBar->pane(StatusField::CurrentFile),
            &StatusPane::setText);
    connect(report, &CReportView::focusedRecordChanged, this, [this](qint32) { updateCommandStates(); });
    // The row double-clicked is the focused one by now, and View File works on the focused row.
    connect(report, &CReportView::recordActivated, this, [this](qint32) {
        // A disabled QAction ignores trigger(), so the states must be brought up to date first.
        // View File then runs only if it is enabled for the activated row.
        updateCommandStates();
        m_commands->action(cmd::ViewFile)->trigger();
    });
}

void CMainFrame::createDataBasePane()
{
    m_dataBasePane = new QDockWidget(QStringLiteral("DataBase List"), this);
    m_dataBasePane->setObjectName(QStringLiteral("ID_%1").arg(cmd::DataBaseListPane));
    // Without the closable feature, the pane can be moved or floated but not closed.
    m_dataBasePane->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_dataBasePane->setWidget(m_panel->taskPanel());
    addDockWidget(Qt::LeftDockWidgetArea, m_dataBasePane);
    // The pane starts 240 pixels wide.
    resizeDocks({m_dataBasePane}, {240}, Qt::Horizontal);
}

void CMainFrame::startWatchListTimer()
{
    // Timer 1 of the frame: its timeout drives the watch-list check.
    m_watchListTimer = new QTimer(this);
    m_watchListTimer->setObjectName(QStringLiteral("WatchListTimer"));
    m_watchListTimer->setInterval(WatchListInterval);
    m_watchMonitor = new WatchListMonitor(m_state.home, this);
    // The monitor runs one pass per timeout. The first pass comes one interval after start, not at
    // once.
    connect(m_watchListTimer, &QTimer::timeout, m_watchMonitor, &WatchListMonitor::runPass);
    m_watchListTimer->start();
}

void CMainFrame::createTrayIcon()
{
    // The tray menu has no parent widget; m_trayMenu owns it.
    m_trayMenu = std::make_unique<QMenu>();
    for (int id : tray_menu_layout())
        m_trayMenu->addAction(m_commands->action(id));
    m_trayIcon = new QSystemTrayIcon(AppIcons::programIcon(), this);
    m_trayIcon->setToolTip(QString::fromLatin1(TrayTip));
    m_trayIcon->setContextMenu(m_trayMenu.get());
    // Only a double click brings the window back.
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            showFromTray();
    });
}

CommandHost CMainFrame::commandHost()
{
    // Each call builds a new host. Its lambdas capture this and read the members at call time, so
    // every command object sees the current repository, status bar and memo view.
    CommandHost host;
    host.parent = this;
    host.home = m_state.home;
    // The repository is fetched at each call, so a host built before a database is opened still
    // finds the one opened later.
    host.repository = [this]() -> OpenRepository* { return m_current->repository(); };
    host.report = reportView();
    host.setStatus = [this](StatusField field, const QString& value) { m_statusBar->show(field, value); };
    host.setMemo = [this](const QString& memo) { memoView()->setMemo(memo); };
    // Commands that move the revision counter report its next value here.
    host.revisionCounterChanged = [this](int32_t next) { m_nGlobalId = next; };
    host.commandStatesChanged = [this] { updateCommandStates(); };
    return host;
}

void CMainFrame::createCommands()
{
    m_treeCommands = std::make_unique<RepositoryTreeCommands>(commandHost(), *m_panel, *m_current);
    m_versionCommands = std::make_unique<VersionCommands>(commandHost());
    m_versionView = std::make_unique<VersionViewCommands>(commandHost());
    // The current repository is given a pointer to find states owned by m_versionView.
    m_current->setFindStates(&m_versionView->findStates());
    m_email = std::make_unique<EmailCommand>(commandHost());
}

// Only the commands that have handlers are connected; the others keep their actions, whose
// states are still decided.
void CMainFrame::connectCommands()
{
    // on() connects an action's triggered signal to a handler, with this frame as the context
    // object, so the connection ends when the frame is destroyed.
    const auto on = [this](int id, auto&& handler) {
        connect(m_commands->action(id), &QAction::triggered, this, std::forward<decltype(handler)>(handler));
    };
    // Quit only hides the window to the tray; the tray's Exit is what ends the program.
    on(cmd::Quit, [this] { hideToTray(); });
    on(cmd::TrayOpen, [this] { showFromTray(); });
    on(cmd::TrayExit, [this] { endProgram(); });
    on(cmd::ViewCalendar, [this] { toggleViewCalendar(); });
    on(cmd::ViewOnlineUser, [this] { toggleViewOnlineUser(); });
    // A separate helper forwards the calendar commands to the child view's calendar.
    connect_calendar_forwarders(*m_commands, *m_wndChildView, this);
    on(cmd::CreateRepository, [this] { m_treeCommands->createRepository(); });
    on(cmd::RenameRepository, [this] { m_treeCommands->renameRepository(); });
    on(cmd::DeleteRepository, [this] { m_treeCommands->deleteRepository(); });
    on(cmd::EditFileList, [this] { m_treeCommands->editFileList(); });
    on(cmd::Lock, [this] { m_treeCommands->setBaselineLock(true); });
    on(cmd::UnLock, [this] { m_treeCommands->setBaselineLock(false); });
    on(cmd::ExpandAll, [this] { m_panel->setShownGroupsExpanded(true); });
    on(cmd::CollapseAll, [this] { m_panel->setShownGroupsExpanded(false); });
    on(cmd::EditDataBaseList, [this] { editDataBaseList(); });
    on(cmd::EditWatchList, [this] {
        // The Watch List dialog writes watch.list itself.
        CWatchList dialog(m_state.home, this);
        dialog.exec();
    });
    on(cmd::Option, [this] { showOptions(); });
    on(cmd::HelpTopics, [this] { showHelpTopics(); });
    on(cmd::WebPage, [this] { openWebPage(); });
    on(cmd::About, [] { HelpCommands::showAbout(); });

    // Each of these runs its VersionCommands member and then refreshes the states.
    const std::pair<int, void (VersionCommands::*)()> versionCommands[] = {
        {cmd::AddFile, &VersionCommands::addFile},
        {cmd::AddMultipleFile, &VersionCommands::addMultipleFile},
        {cmd::DeleteFile, &VersionCommands::deleteFile},
        {cmd::CheckOut, &VersionCommands::checkOut},
        {cmd::GetLatestVersion, &VersionCommands::getLatestVersion},
        {cmd::ViewChangeLog, &VersionCommands::viewChangeLog},
    };
    for (const auto& [id, run] : versionCommands) {
        // The init-capture copies the member pointer, because in C++17 a structured binding cannot
        // be captured directly.
        on(id, [this, run = run] {
            (m_versionCommands.get()->*run)();
            updateCommandStates();
        });
    }
    on(cmd::ViewFile, [this] { m_versionView->viewFile(); });
    on(cmd::AddMemo, [this] {
        m_versionView->addMemo();
        updateCommandStates();
    });
    on(cmd::Find, [this] { findInMemo(false); });
    on(cmd::FindNext, [this] { findInMemo(true); });
    on(cmd::MoveFile, [this] { moveFile(); });
    on(cmd::SendByEMail, [this] { sendByEmail(); });
    on(cmd::SendByIM, [this] { sendByIM(); });
}

void CMainFrame::findInMemo(bool next)
{
    // The find state is the one of the kind the current database's page shows.
    const CMyTabCtrl* page = currentPage();
    // Without a page, the kind comes from the open repository.
    const RepositoryKind kind = page ? page->currentKind() : m_current->open().kind;
    m_versionView->find(kind, next);
    updateCommandStates();
}

void CMainFrame::sendByEmail()
{
    m_email->run(reportView()->focusedRecordId());
}

void CMainFrame::sendByIM()
{
    const std::optional<qint32> id = reportView()->focusedRecordId();
    // Nothing is sent without a focused version.
    if (!id)
        return;
    CSelect_User picker(m_wndChildView->onlineUserList()->rows(), this);
    // A cancelled picker, or a pick without an address, sends nothing.
    if (picker.exec() != QDialog::Accepted || picker.ip().isEmpty())
        return;
    // The version is sent from the open repository under the messaging user name to the picked
    // address, with the frame as the parent of the dialogs.
    m_wndChildView->transfers()->sendVersion(m_current->open(), *id, m_wndChildView->messaging()->userName(),
                                             picker.ip(), this);
}

void CMainFrame::moveFile()
{
    const VersionMover::Status status = m_versionView->moveFile(m_panel->moveDataBases());
    // The counter is read again from the globalid file unless the move stopped for lack of a
    // version or a target, since a move that went further may have advanced it on disk.
    if (status != VersionMover::Status::NoVersion && status != VersionMover::Status::NoTarget)
        ReadGlobalId(m_state.home.confFile("globalid"), m_nGlobalId);
    updateCommandStates();
}

void CMainFrame::editDataBaseList()
{
    CEdit_DataBaseList dialog(m_state.home.confFile("database.list"), *m_panel, this);
    dialog.exec();
    // The trees of added pages and the pages still shown are what the next start reads.
    m_panel->saveRepositoryTrees();
    updateCommandStates();
}

void CMainFrame::showOptions()
{
    // The options command works on this copy of the settings and the panel state; nothing changes
    // unless it returns an outcome.
    OptionsState state;
    state.showDefault = m_settings.show_default_database;
    state.theme = m_settings.style;
    state.currentDb = m_state.currentDb;
    state.dataRoot = m_state.dataRoot;
    for (const DataBaseEntry& db : m_panel->dataBases())
        state.locations.push_back(db.location);
    state.groups = m_panel->groupStates();
    const std::optional<OptionsOutcome> outcome =
        run_options_command(this, state, m_state.home.confFile("config.ini"), run_option_dialog);
    // Without an outcome nothing is applied or reported.
    if (!outcome)
        return;
    // The in-memory settings follow the change even when writing config.ini failed; writeStatus is
    // what tells the user.
    m_settings.show_default_database = outcome->change.showDefault;
    m_settings.style = outcome->change.theme;
    m_panel->applyOptions(outcome->change);
    updateCommandStates();
    // Told once the change is on screen, in one box for both settings.
    report_settings_not_kept(this, m_state.home.confFile("config.ini"), outcome->writeStatus);
}

int CMainFrame::showHelpTopics()
{
    // A missing help file shows the user nothing; a failing opener is shown with its cause.
    const int rc = HelpCommands::showHelpTopics(QString::fromStdString(m_state.home.root()), this);
    // A non-zero code is only logged here and is passed back to the caller.
    if (rc != 0)
        debug_print("help topics: not opened (%d)\n", rc);
    return rc;
}

int CMainFrame::openWebPage()
{
    const int rc = HelpCommands::openWebPage();
    if (rc != 0)
        debug_print("web page: not opened (%d)\n", rc);
    return rc;
}

void CMainFrame::updateViewChecks()
{
    // The check marks mirror the settings, which toggleViewTab keeps in step with the tabs.
    m_commands->action(cmd::ViewCalendar)->setChecked(m_settings.calendar != 0);
    m_commands->action(cmd::ViewOnlineUser)->setChecked(m_settings.online_user != 0);
}

CommandStateInput CMainFrame::commandStateInput() const
{
    CommandStateInput input;
    // A current database of -1 means there is none.
    input.hasDatabase = m_state.currentDb != -1;
    input.currentDb = m_state.currentDb;
    input.reportRow = reportView()->hasFocusedRecord();
    const OpenRepository& open = m_current->open();
    // Closed when nothing is open; ReadOnly when the store's write status is anything but DBM_OK;
    // otherwise Writable.
    input.store = !open.isOpen()                          ? CommandStateInput::StoreAccess::Closed
                  : open.store->write_status() != DBM_OK ? CommandStateInput::StoreAccess::ReadOnly
                                                         : CommandStateInput::StoreAccess::Writable;
    const CMyTabCtrl* page = currentPage();
    // Without a database or a page, the kind and selection keep their defaults, and only the
    // report and store fields are filled.
    if (!input.hasDatabase || !page)
        return input;
    const CVersionTreeView* tree = page->currentTree();
    input.kind = tree->kind();
    const QTreeWidgetItem* selected = tree->currentItem();
    if (!selected) {
        input.selection = CommandStateInput::Selection::None;
    } else if (tree->isRoot(selected)) {
        input.selection = CommandStateInput::Selection::Root;
    } else {
        input.selection = CommandStateInput::Selection::Repository;
        input.repositoryName = CVersionTreeView::nameOf(selected);
        // The lock file is looked at now: it is what Lock, UnLock and the check-in program see.
        input.baselineLocked = tree->kind() == RepositoryKind::Baseline &&
                               IsBaselineLocked(page->databasePath(), input.repositoryName) == 1;
    }
    return input;
}

void CMainFrame::updateCommandStates()
{
    const CommandStateInput input = commandStateInput();
    m_commands->applyRepositoryStates(input);
    // The calendar commands are decided from the child view, and the IM commands last, from its
    // online state.
    update_calendar_commands(*m_commands, *m_wndChildView);
    // Send By IM acts on the focused version, online or not.
    m_commands->action(cmd::SendByIM)->setEnabled(input.reportRow);
    applyImStates();
}

void CMainFrame::applyImStates()
{
    // applyImStates passes cmd ids to im_command_enabled, which works with im_cmd ids; the assert
    // stops the build if the two numberings differ.
    static_assert(cmd::IMLogin == im_cmd::Login && cmd::IMRange == im_cmd::Range && cmd::IMChat == im_cmd::Chat);
    const bool online = m_wndChildView->isOnline();
    // An id without an action is skipped.
    for (int id : {cmd::IMLogin, cmd::IMRange, cmd::IMChat})
        if (QAction* a = m_commands->action(id))
            a->setEnabled(im_command_enabled(id, online));
}

void CMainFrame::chatWithOnlineUser()
{
    CSelect_User picker(m_wndChildView->onlineUserList()->rows());
    if (picker.exec() == QDialog::Accepted)
        m_wndChildView->openChat(picker.name(), picker.ip());
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Only a close made during endProgram is let through. Any other close, such as from the
    // window's close button, hides the window to the tray.
    if (m_ending) {
        event->accept();
        return;
    }
    event->ignore();
    hideToTray();
}

bool CMainFrame::systemTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void CMainFrame::showTrayBalloon(const QString& title, const QString& text)
{
    m_trayIcon->showMessage(title, text, QSystemTrayIcon::Information);
}

void CMainFrame::hideToTray()
{
    if (!systemTrayAvailable()) {
        // Hidden without a tray icon the window could not be brought back.
        showMinimized();
        return;
    }
    // The tray icon is shown first so the balloon has an icon to appear at.
    m_trayIcon->show();
    showTrayBalloon(QString::fromLatin1(BalloonTitle), QString::fromLatin1(BalloonText));
    hide();
    m_hiddenToTray = true;
}

void CMainFrame::showFromTray()
{
    // Clears only the minimized flag and keeps the others, such as maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    m_hiddenToTray = false;
}

void CMainFrame::raiseWindow()
{
    // Adds raising and activation to showFromTray(), so the window also comes to the front.
    showFromTray();
    raise();
    activateWindow();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!m_wndChildView || !m_statusBar)
        return;   // a resize while the window is still being built
    m_statusBar->setWidths(width());
    // The new row heights come from the new frame height, through the same data_splitter_rows used
    // at construction.
    m_wndChildView->setDataRows(data_splitter_rows(height()));
}

int CMainFrame::toggleViewCalendar()
{
    return toggleViewTab(m_settings.calendar, CChildView::CalendarCaption, &CChildView::appendCalendarTab,
                         "Calendar");
}

int CMainFrame::toggleViewOnlineUser()
{
    return toggleViewTab(m_settings.online_user, CChildView::OnlineUserCaption, &CChildView::appendOnlineUserTab,
                         "OnlineUser");
}

int CMainFrame::toggleViewTab(int& setting, const char* caption, int (CChildView::*append)(), const char* key)
{
    // setting is the m_settings field passed by reference, and non-zero means shown. Hiding
    // removes the first tab whose caption contains the text; showing appends the tab and selects
    // it.
    if (setting != 0) {
        setting = 0;
        m_wndChildView->removeTabContaining(QString::fromLatin1(caption));
    } else {
        setting = 1;
        (m_wndChildView->*append)();
    }
    updateViewChecks();
    const std::string ini = m_state.home.confFile("config.ini");
    // Written to the [View] section of config.ini under key. The in-memory setting and the tab
    // change stand even when this write fails.
    const int rc = WritePrivateProfileInt(ini, "View", key, setting);
    if (rc != 0)
        debug_print("cannot write [View] %s: %d\n", key, rc);
    // Every toggle that is not kept is told, so that the user does not count on it at the next start.
    report_settings_not_kept(this, ini, rc);
    // Returns the write result, where 0 means the value was written.
    return rc;
}

void CMainFrame::endProgram()
{
    if (m_ending)
        return;
    // Set before shutdown() and close() so that closeEvent accepts the close instead of hiding to
    // the tray.
    m_ending = true;
    shutdown();
    close();
    // Not quit(): that asks every window to close first, and a chat or transfer window, which
    // only hides when closed, would keep the program running without its main window.
    QCoreApplication::exit(0);
}

void CMainFrame::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // The timer is stopped first, so no watch-list pass starts during the steps below.
    m_watchListTimer->stop();
    // Order of the steps: the repository trees (repository.xml), then the messaging, then the tray icon.
    int error = 0;
    // The trees are written before m_current is closed.
    if (const RepositoryXml::Status status = writeRepositoryTrees(&error); status != RepositoryXml::Status::Ok)
        debug_print("cannot write repository.xml: status %d, errno %d\n", static_cast<int>(status), error);
    m_current->close();
    // The calendar store is saved only when the calendar pane is a CCalendarDemoView, since
    // qobject_cast gives null otherwise.
    if (CCalendarDemoView* calendar = m_wndChildView->calendarDemoView())
        calendar->SaveDataProvider();
    // stopMessaging() sets its own flag, so the child view's destructor does nothing more later.
    m_wndChildView->stopMessaging();
    // Mail clients still open stay open for the user; only the watching of them ends.
    if (m_email)
        m_email->stopWatching();
    // Hiding the icon takes it off the tray before the program exits.
    if (m_trayIcon)
        m_trayIcon->hide();
}
