// Construction of the main window step by step, its tray behaviour, view toggles and shutdown.
#include "CMainFrame.h"

#include "CCalendarDemoView.h"
#include "CalendarForwarders.h"
#include "AppIcons.h"
#include "BaselineCommands.h"
#include "BaselineFiles.h"
#include "CBaseLineFile.h"
#include "CChildView.h"
#include "CExcelTabCtrl.h"
#include "CMemoView.h"
#include "CEdit_DataBaseList.h"
#include "CMyTabCtrl.h"
#include "CReportView.h"
#include "CTaskPanel.h"
#include "CWatchList.h"
#include "CommandActions.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "CurrentDatabase.h"
#include "EmailCommand.h"
#include "FrameLayout.h"
#include "HelpCommands.h"
#include "IntegrationKeys.h"
#include "LoadedRepository.h"
#include "OptionsCommand.h"
#include "Prompt.h"
#include "RecordRefresh.h"
#include "Registry.h"
#include "RepositoryName.h"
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
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

constexpr int WatchListInterval = 20000;   // ms

const char* const PaneCaptions[3] = {"Current Repository:", "Current File:", "Files Count:"};

int make_folder(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return ec ? ec.value() : 0;
}

}  // namespace

int is_first_start(const Home& home)
{
    std::error_code ec;
    return std::filesystem::exists(home.confFile("repository.xml"), ec) ? 0 : 1;
}

CMainFrame::CMainFrame(const Home& home, int firstStart, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QStringLiteral("Tessaly"));
    setWindowIcon(AppIcons::programIcon());
    const QRect avail = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                         : QRect(0, 0, 1024, 768);
    resize(std::min(1000, avail.width()), std::min(700, avail.height()));

    m_state.home = home;
    m_state.firstStart = firstStart;
    m_state.dataRoot = home.data() + "/";
    m_state.currentDb = 0;
    createDefaultStores();

    loadConfig();
    m_wndChildView = new CChildView(m_settings.calendar, m_settings.online_user, height(), this,
                                    QString::fromStdString(home.conf()));
    setCentralWidget(m_wndChildView);
    createStatusBar();
    const int clientWidth = width();
    if (m_state.firstStart)
        writeIntegrationKeys();
    createGlobalId();
    m_imageList = AppIcons::repositoryImages(style());
    setStatusPaneWidths(clientWidth);
    createTaskPanel();
    loadDataBaseList();
    m_commands = new CommandActions(this);
    createMenuBar();
    createToolBar();
    createPopupMenus();
    connectRepositoryViews();
    // Versions extracted in an earlier run are of no use any more.
    const TempFolderResult temp = empty_temp_folder(m_state.home.temp());
    if (temp.error != 0 || temp.failed != 0)
        debug_print("temp: %d entries not deleted, errno %d\n", temp.failed, temp.error);
    m_repositoryXml.load(m_state.home.confFile("repository.xml"));
    for (int i = 0; i < static_cast<int>(m_dataBases.size()); ++i)
        createDataBaseTab(i);
    createDataBasePane();
    startWatchListTimer();
    chooseCurrentDatabase();

    createTrayIcon();
    createVersionCommands();
    connectCommands();
    updateViewChecks();
    updateCommandStates();
}

CMainFrame::~CMainFrame()
{
    shutdown();
}

void CMainFrame::createDefaultStores()
{
    // conf/ holds the counter and settings written at start; data/baseline/ must exist before
    // the baseline store can be made, so a fresh home gets both default stores at once.
    const std::string data = m_state.home.data();
    m_defaultStoreStatus = make_folder(m_state.home.conf());
    if (m_defaultStoreStatus == 0)
        m_defaultStoreStatus = make_folder(data + "/baseline");
    for (const std::string& base : {data + "/default", data + "/baseline/default"}) {
        mylib_dbm store(base.c_str());
        if (!store.is_open()) {
            debug_print("cannot create the default store %s: %d\n", base.c_str(), store.open_status());
            if (m_defaultStoreStatus == 0)
                m_defaultStoreStatus = store.open_status();
        }
    }
}

void CMainFrame::loadConfig()
{
    m_settings = read_settings(m_state.home.confFile("config.ini"));
}

void CMainFrame::createStatusBar()
{
    for (int i = 0; i < 3; ++i) {
        m_panes[i] = new StatusPane(QString::fromLatin1(PaneCaptions[i]), statusBar());
        m_panes[i]->setObjectName(QStringLiteral("StatusPane%1").arg(i));
        statusBar()->addWidget(m_panes[i]);
    }
}

StatusPane* CMainFrame::statusPane(int index) const
{
    return index >= 0 && index < 3 ? m_panes[static_cast<size_t>(index)] : nullptr;
}

void CMainFrame::writeIntegrationKeys()
{
    Registry registry;
    m_integrationKeyFailures = WriteIntegrationKeys(registry);
}

void CMainFrame::createGlobalId()
{
    m_globalIdStatus = create_global_id(m_state.home.confFile("globalid"), m_nGlobalId);
    if (m_globalIdStatus != 0)
        debug_print("cannot create the revision counter: errno %d\n", m_globalIdStatus);
}

void CMainFrame::setStatusPaneWidths(int clientWidth)
{
    const auto widths = status_pane_widths(clientWidth);
    for (size_t i = 0; i < 3; ++i)
        m_panes[i]->setPaneWidth(widths[i]);
}

void CMainFrame::createTaskPanel()
{
    m_wndTaskPanel = new CTaskPanel(this);
    m_wndTaskPanel->setObjectName(QStringLiteral("CTaskPanel"));
    m_wndTaskPanel->setTheme(m_settings.style);
}

void CMainFrame::loadDataBaseList()
{
    m_dataBases = LoadDataBaseList(m_state.home.confFile("database.list"), m_state.home.data(),
                                   DataBaseListFor::Quillet, m_settings.show_default_database);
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
            menu->addMenu(buildMenu(e, menu));
            break;
        }
    }
    return menu;
}

void CMainFrame::createMenuBar()
{
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    menuBar()->setObjectName(QStringLiteral("Menu Bar"));
    for (const MenuEntry& popup : menu_bar_layout(m_trayAvailable))
        menuBar()->addMenu(buildMenu(popup, menuBar()));
}

void CMainFrame::createToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("Standard"), this);
    m_toolBar->setObjectName(QStringLiteral("Standard"));
    m_toolBar->setIconSize(QSize(24, 22));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int id : standard_toolbar_layout())
        m_toolBar->addAction(m_commands->action(id));
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

int CMainFrame::createDataBaseTab(int index, bool listStores)
{
    // The page with the Version and BaseLine trees of the database goes into this group.
    const DataBaseEntry& db = m_dataBases[static_cast<size_t>(index)];
    auto page = std::make_unique<CMyTabCtrl>(index, QString::fromStdString(db.name), db.location);
    page->setObjectName(QStringLiteral("CMyTabCtrl"));
    page->setMinimumHeight(160);
    CTaskPanelGroup* group = m_wndTaskPanel->addGroup(QString::fromStdString(db.name), page.get());
    if (!group)
        return -1;
    CMyTabCtrl* added = page.release();   // the group owns it now
    group->setSpecial(index == 0);
    if (m_pages.size() <= static_cast<size_t>(index))
        m_pages.resize(static_cast<size_t>(index) + 1, nullptr);
    m_pages[static_cast<size_t>(index)] = added;
    fillRepositoryTrees(added, listStores);
    connectPage(added);
    return 0;
}

void CMainFrame::fillRepositoryTrees(CMyTabCtrl* page, bool listStores)
{
    const bool defaultDatabase = page->databaseIndex() == 0;
    const std::string& folder = page->databasePath();
    std::vector<RepoNode> trees[2];
    const RepositoryKind kinds[2] = {RepositoryKind::Version, RepositoryKind::Baseline};
    const RepositoryXml::Status status = m_repositoryXml.loadStatus();
    if (status == RepositoryXml::Status::Invalid && !m_invalidConfigShown) {
        m_invalidConfigShown = true;
        Prompt::error(this, QString::fromLatin1(RepositoryXml::kInvalidConfigText));
    }
    for (int k = 0; k < 2; ++k) {
        // Without a readable file the stores themselves are listed, so that no repository
        // disappears from the trees; only the nesting of a broken file is lost.
        if (m_state.firstStart || status != RepositoryXml::Status::Ok) {
            trees[k] = RepositoryXml::fromStores(folder, kinds[k], defaultDatabase);
            continue;
        }
        RepositoryXml::Tree tree = m_repositoryXml.tree(page->databaseName().toStdString(), kinds[k]);
        if (tree.status == RepositoryXml::Status::BadEntry && !m_invalidProjectShown) {
            m_invalidProjectShown = true;
            Prompt::error(this, QString::fromLatin1(RepositoryXml::kInvalidProjectText));
        }
        trees[k] = std::move(tree.repositories);
        RepositoryXml::addUncarriedStores(trees[k], folder, kinds[k]);
    }
    // A database added while the program runs has no arrangement of its own yet, and its
    // repositories must not stay out of sight.
    if (listStores && trees[0].empty() && trees[1].empty()) {
        for (int k = 0; k < 2; ++k)
            trees[k] = RepositoryXml::fromStores(folder, kinds[k], defaultDatabase);
    }
    page->setTrees(trees[0], trees[1]);
}

void CMainFrame::connectPage(CMyTabCtrl* page)
{
    connect(page, &CMyTabCtrl::repositorySelectionChanged, this,
            [this](CMyTabCtrl* p, CVersionTreeView* tree, QTreeWidgetItem* current, QTreeWidgetItem*) {
                onTreeSelectionChanged(p, tree, current);
            });
    connect(page, &CMyTabCtrl::treeFocusEntered, this, &CMainFrame::onTreeFocusEntered);
    connect(page, &CMyTabCtrl::kindChanged, this, &CMainFrame::onKindChanged);
    connect(page, &CMyTabCtrl::treeContextMenuRequested, this, &CMainFrame::onTreeContextMenu);
}

CMyTabCtrl* CMainFrame::dataBasePage(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_pages.size())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

CMyTabCtrl* CMainFrame::currentPage() const
{
    return dataBasePage(m_state.currentDb);
}

CVersionTreeView* CMainFrame::currentTree() const
{
    CMyTabCtrl* page = currentPage();
    return page ? page->currentTree() : nullptr;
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
    report->setContextMenu(popupMenu(269));
    connect(report, &CReportView::contextMenuAboutToShow, this, &CMainFrame::updateCommandStates);
    connect(report, &CReportView::memoChanged, memoView(), &CMemoView::setMemo);
    connect(report, &CReportView::currentFileTextChanged, m_panes[1], &StatusPane::setText);
    connect(report, &CReportView::focusedRecordChanged, this, [this](qint32) { updateCommandStates(); });
    // The row double-clicked is the focused one by now, and View File works on the focused row.
    connect(report, &CReportView::recordActivated, this, [this](qint32) {
        updateCommandStates();
        m_commands->action(cmd::ViewFile)->trigger();
    });
}

void CMainFrame::makeDatabaseCurrent(CMyTabCtrl* page)
{
    if (page->databaseIndex() != m_state.currentDb)
        markCurrentDatabase(page);
}

CTaskPanelGroup* CMainFrame::markCurrentDatabase(const CMyTabCtrl* page)
{
    if (CTaskPanelGroup* old = m_wndTaskPanel->group(m_state.currentDb))
        old->setSpecial(false);
    m_state.currentDb = page ? page->databaseIndex() : -1;
    m_state.dataRoot = page ? database_root(page->databasePath()) : std::string();
    CTaskPanelGroup* group = page ? m_wndTaskPanel->group(m_state.currentDb) : nullptr;
    if (group)
        group->setSpecial(true);
    return group;
}

void CMainFrame::onTreeSelectionChanged(CMyTabCtrl* page, CVersionTreeView* tree, QTreeWidgetItem* current)
{
    if (m_state.currentDb == -1)
        return;
    // Whatever a command checks afterwards is the database of the repository opened here.
    makeDatabaseCurrent(page);
    loadItem(page, tree, current);
}

void CMainFrame::onTreeFocusEntered(CMyTabCtrl* page, CVersionTreeView* tree)
{
    if (m_state.currentDb == -1 || page->databaseIndex() == m_state.currentDb)
        return;
    makeDatabaseCurrent(page);
    loadItem(page, tree, tree->lastSelectedRepository());
}

void CMainFrame::onKindChanged(CMyTabCtrl* page, RepositoryKind kind)
{
    if (m_state.currentDb == -1)
        return;
    makeDatabaseCurrent(page);
    CVersionTreeView* tree = page->tree(kind);
    loadItem(page, tree, tree->currentItem());
}

void CMainFrame::onTreeContextMenu(CMyTabCtrl* page, CVersionTreeView* tree, const QPoint& globalPos,
                                   CVersionTreeView::ItemKind itemKind)
{
    if (m_state.currentDb == -1)
        return;
    // The menu's commands work on the current database's tree, so this one must be it.
    if (page->databaseIndex() != m_state.currentDb)
        onTreeFocusEntered(page, tree);
    // The menu decides its command states as it opens.
    if (QMenu* menu = popupMenu(CVersionTreeView::menuId(itemKind, tree->kind())))
        menu->popup(globalPos);
}

void CMainFrame::loadItem(CMyTabCtrl* page, CVersionTreeView* tree, QTreeWidgetItem* item)
{
    if (!item || tree->isRoot(item)) {
        clearCurrentRepository();
        return;
    }
    loadRepository(page, tree, item);
}

bool CMainFrame::loadRepository(CMyTabCtrl* page, CVersionTreeView* tree, QTreeWidgetItem* item)
{
    closeRepository();
    resetRepositoryViews();
    // Searches of this kind start afresh in the repository loaded now.
    if (m_versionView)
        m_versionView->findStates().clear(tree->kind());
    const std::string name = CVersionTreeView::nameOf(item);
    const std::string globalId = m_state.home.confFile("globalid");
    LoadedRepository loaded = load_repository(page->databasePath(), tree->kind(), name, globalId);
    if (loaded.status != LoadedRepository::Status::Ok) {
        debug_print("cannot open repository %s: %d\n", name.c_str(), loaded.error);
        updateCommandStates();
        Prompt::error(this, QString::fromStdString(load_repository_error_text(name)));
        return false;
    }
    if (loaded.unnumbered != 0)
        debug_print("%d versions of %s left without a revision number: %d\n", loaded.unnumbered, name.c_str(),
                    loaded.numberingError);
    ReadGlobalId(globalId, m_nGlobalId);

    m_pStore = std::move(loaded.store);
    m_open.dbIndex = page->databaseIndex();
    m_open.dbName = page->databaseName().toStdString();
    m_open.dbFolder = page->databasePath();
    m_open.kind = tree->kind();
    m_open.name = name;
    m_open.store = m_pStore.get();
    m_open.records = std::move(loaded.records);

    reportView()->setRecords(m_open.records);
    m_panes[0]->setText(QString::fromLatin1(PaneCaptions[0]) + repository_display_name(name));
    m_panes[2]->setText(QString::fromLatin1(PaneCaptions[2]) + QString::number(m_open.records.size()));
    tree->setOpenItem(item);
    m_openTree = tree;
    updateCommandStates();
    return true;
}

void CMainFrame::closeRepository()
{
    if (m_openTree) {
        m_openTree->setOpenItem(nullptr);
        m_openTree = nullptr;
    }
    m_open = OpenRepository{};
    if (m_pStore) {
        m_pStore->close();
        m_pStore.reset();
    }
}

void CMainFrame::resetRepositoryViews()
{
    memoView()->setMemo(QString());
    reportView()->clearRows();
    for (int i = 0; i < 3; ++i)
        m_panes[static_cast<size_t>(i)]->setText(QString::fromLatin1(PaneCaptions[i]));
}

void CMainFrame::clearCurrentRepository()
{
    closeRepository();
    resetRepositoryViews();
    if (m_versionView)
        m_versionView->findStates().clearAll();
    updateCommandStates();
}

bool CMainFrame::isOpenRepository(const std::string& dbFolder, RepositoryKind kind, const std::string& name) const
{
    return m_pStore && m_open.dbFolder == dbFolder && m_open.kind == kind && m_open.name == name;
}

RepositoryXml::Status CMainFrame::writeRepositoryTrees(int* error) const
{
    // The default database is always written, even while its group is hidden.
    std::vector<RepositoryXmlDatabase> databases;
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const CMyTabCtrl* page = m_pages[i];
        if (!page)
            continue;
        const CTaskPanelGroup* group = m_wndTaskPanel->group(static_cast<int>(i));
        if (i == 0 || (group && group->isShown()))
            databases.push_back(page->xmlDatabase());
    }
    return RepositoryXml::write(m_state.home.confFile("repository.xml"), databases, error);
}

void CMainFrame::saveRepositoryTrees()
{
    int error = 0;
    const RepositoryXml::Status status = writeRepositoryTrees(&error);
    if (status == RepositoryXml::Status::Ok)
        return;
    const std::string path = m_state.home.confFile("repository.xml");
    QString text = QStringLiteral("Can not save the repository trees in %1!").arg(QString::fromStdString(path));
    if (error != 0)
        text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    Prompt::error(this, text);
}

bool CMainFrame::askRepositoryName(CCreateRepository::Mode mode, const std::string& dbFolder, RepositoryKind kind,
                                   QString& name)
{
    CCreateRepository dialog(mode, dbFolder, kind, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.name();
    return true;
}

void CMainFrame::showRepositoryMessage(const RepositoryMessage& message)
{
    if (message.caption.empty())
        return;
    Prompt::current().message(this, QString::fromStdString(message.caption), QString::fromStdString(message.text),
                              Prompt::Icon::Error, Prompt::Buttons::Ok);
}

void CMainFrame::createRepository()
{
    CMyTabCtrl* page = currentPage();
    if (!page)
        return;
    CVersionTreeView* tree = page->currentTree();
    const RepositoryKind kind = tree->kind();
    QString name;
    if (!askRepositoryName(CCreateRepository::Mode::Create, page->databasePath(), kind, name))
        return;
    const RepositoryResult result = RepositoryCommands::create(page->databasePath(), kind, name.toStdString());
    if (result != RepositoryResult::Ok) {
        showRepositoryMessage(repository_message(result, name.toStdString()));
        return;
    }
    // The new repository goes below the selected one (the root when none); the open one stays.
    tree->addRepository(tree->currentItem(), name);
    saveRepositoryTrees();
    updateCommandStates();
    // A new baseline's pre-defined list is filled at once.
    if (kind == RepositoryKind::Baseline)
        runBaselineFileList(page->databasePath(), name.toStdString());
}

std::optional<CMainFrame::SelectedRepository> CMainFrame::changeableRepository(bool renaming)
{
    CMyTabCtrl* page = currentPage();
    if (!page)
        return std::nullopt;
    CVersionTreeView* tree = page->currentTree();
    QTreeWidgetItem* selected = tree->currentItem();
    if (!selected)
        return std::nullopt;
    std::string name = CVersionTreeView::nameOf(selected);
    const RepositoryResult allowed = RepositoryCommands::checkChangeable(
        page->databasePath(), tree->kind(), name, tree->isRoot(selected), page->databaseIndex() == 0);
    if (allowed != RepositoryResult::Ok) {
        showRepositoryMessage(repository_message(allowed, name, renaming));
        return std::nullopt;
    }
    return SelectedRepository{page, tree, selected, std::move(name)};
}

void CMainFrame::renameRepository()
{
    const std::optional<SelectedRepository> target = changeableRepository(true);
    if (!target)
        return;
    CMyTabCtrl* page = target->page;
    CVersionTreeView* tree = target->tree;
    QTreeWidgetItem* selected = target->item;
    const RepositoryKind kind = tree->kind();
    const std::string& folder = page->databasePath();
    const std::string& oldName = target->name;
    QString newName;
    if (!askRepositoryName(CCreateRepository::Mode::Rename, folder, kind, newName))
        return;
    if (tree->hasTopLevelName(newName)) {
        showRepositoryMessage(repository_message(RepositoryResult::AlreadyExists, newName.toStdString(), true));
        return;
    }

    closeRepository();
    resetRepositoryViews();
    const RepositoryResult result = RepositoryCommands::rename(folder, kind, oldName, newName.toStdString());
    if (result != RepositoryResult::Ok) {
        const bool aboutOld = result == RepositoryResult::RenameFailed || result == RepositoryResult::RenameIncomplete;
        showRepositoryMessage(repository_message(result, aboutOld ? oldName : newName.toStdString(), true));
        updateCommandStates();
        return;
    }
    tree->renameRepository(selected, newName);
    loadRepository(page, tree, selected);   // decides the command states as well
    saveRepositoryTrees();
}

void CMainFrame::deleteRepository()
{
    const std::optional<SelectedRepository> target = changeableRepository(false);
    if (!target)
        return;
    CVersionTreeView* tree = target->tree;
    QTreeWidgetItem* selected = target->item;
    const RepositoryKind kind = tree->kind();
    const std::string& folder = target->page->databasePath();
    const std::string& name = target->name;
    const RepositoryMessage question = delete_repository_question(name);
    if (!Prompt::confirm(this, QString::fromStdString(question.caption), QString::fromStdString(question.text)))
        return;

    if (isOpenRepository(folder, kind, name))
        clearCurrentRepository();
    // Removing the selected item moves the selection, which opens the neighbouring repository.
    tree->removeRepository(selected);
    // The neighbour may be another item of the same name, whose store is the one going away.
    if (isOpenRepository(folder, kind, name))
        clearCurrentRepository();
    const RepositoryResult result = RepositoryCommands::remove(folder, kind, name);
    if (result != RepositoryResult::Ok)
        showRepositoryMessage(repository_message(result, name));
    saveRepositoryTrees();
    updateCommandStates();
}

void CMainFrame::expandAll()
{
    setShownGroupsExpanded(true);
}

void CMainFrame::collapseAll()
{
    setShownGroupsExpanded(false);
}

void CMainFrame::setShownGroupsExpanded(bool expanded)
{
    for (int i = 0; i < static_cast<int>(m_dataBases.size()); ++i) {
        CTaskPanelGroup* group = m_wndTaskPanel->group(i);
        if (group && group->isShown())
            group->setExpanded(expanded);
    }
}

void CMainFrame::editFileList()
{
    CMyTabCtrl* page = currentPage();
    QTreeWidgetItem* item = BaselineCommands::selectedBaseline(page);
    if (!item)
        return;
    runBaselineFileList(page->databasePath(), CVersionTreeView::nameOf(item));
}

void CMainFrame::runBaselineFileList(const std::string& folder, const std::string& name)
{
    CBaseLineFile dialog(folder, name, this);
    connect(&dialog, &CBaseLineFile::versionDeleted, this,
            [this, folder, name] { onBaselineVersionDeleted(folder, name); });
    dialog.exec();
    updateCommandStates();
}

void CMainFrame::onBaselineVersionDeleted(const std::string& dbFolder, const std::string& baseline)
{
    if (!isOpenRepository(dbFolder, RepositoryKind::Baseline, baseline))
        return;
    const int rc = refetch_records(m_open);
    if (rc != DBM_OK)
        debug_print("cannot fetch the records of %s: %d\n", m_open.name.c_str(), rc);
    reportView()->setRecords(m_open.records);
    memoView()->setMemo(QString());
    m_panes[1]->setText(QString::fromLatin1(PaneCaptions[1]));
    m_panes[2]->setText(QString::fromLatin1(PaneCaptions[2]) + QString::number(m_open.records.size()));
    updateCommandStates();
}

void CMainFrame::setBaselineLock(bool lock)
{
    CMyTabCtrl* page = currentPage();
    QTreeWidgetItem* item = BaselineCommands::selectedBaseline(page);
    if (!item)
        return;
    BaselineCommands::setLocked(this, page->baselineTree(), item, lock);
    updateCommandStates();
}

void CMainFrame::lockBaseline()
{
    setBaselineLock(true);
}

void CMainFrame::unlockBaseline()
{
    setBaselineLock(false);
}

void CMainFrame::editDataBaseList()
{
    CEdit_DataBaseList dialog(m_state.home.confFile("database.list"), *this, this);
    dialog.exec();
    // The trees of added pages and the pages still shown are what the next start reads.
    saveRepositoryTrees();
    updateCommandStates();
}

void CMainFrame::editWatchList()
{
    CWatchList dialog(m_state.home, this);
    dialog.exec();
}

void CMainFrame::showOptions()
{
    OptionsState state;
    state.showDefault = m_settings.show_default_database;
    state.theme = m_settings.style;
    state.currentDb = m_state.currentDb;
    state.dataRoot = m_state.dataRoot;
    for (int i = 0; i < dataBaseCount(); ++i) {
        state.locations.push_back(m_dataBases[static_cast<size_t>(i)].location);
        const CTaskPanelGroup* group = m_wndTaskPanel->group(i);
        state.groups.push_back(group ? DataBaseGroupState{group->isShown(), group->isExpanded(), group->isSpecial()}
                                     : DataBaseGroupState{false, false, false});
    }
    const std::optional<OptionsOutcome> outcome =
        run_options_command(this, state, m_state.home.confFile("config.ini"), run_option_dialog);
    if (!outcome)
        return;
    const OptionsChange& change = outcome->change;
    m_settings.show_default_database = change.showDefault;
    m_settings.style = change.theme;
    if (change.clearRepository)
        clearCurrentRepository();
    apply_options_to_panel(*m_wndTaskPanel, change);
    if (change.selectRootsOf >= 0) {
        setCurrentDataBase(change.selectRootsOf, change.collapseRoots);
    } else {
        m_state.currentDb = change.currentDb;
        m_state.dataRoot = change.dataRoot;
    }
    updateCommandStates();
}

DataBaseEntry CMainFrame::dataBase(int index) const
{
    if (index < 0 || index >= dataBaseCount())
        return {};
    return m_dataBases[static_cast<size_t>(index)];
}

bool CMainFrame::isDataBaseShown(int index) const
{
    const CTaskPanelGroup* group = m_wndTaskPanel->group(index);
    return group && group->isShown();
}

int CMainFrame::addDataBasePage(const DataBaseEntry& entry)
{
    m_dataBases.push_back(entry);
    const int index = dataBaseCount() - 1;
    if (createDataBaseTab(index, true) != 0) {
        m_dataBases.pop_back();
        return -1;
    }
    if (CTaskPanelGroup* group = m_wndTaskPanel->group(index))
        group->setSpecial(false);
    return index;
}

void CMainFrame::hideDataBasePage(int index)
{
    if (CTaskPanelGroup* group = m_wndTaskPanel->group(index)) {
        group->setShown(false);
        group->setSpecial(false);
    }
}

void CMainFrame::setCurrentDataBase(int index, bool collapseRoots)
{
    CMyTabCtrl* page = isDataBaseShown(index) ? dataBasePage(index) : nullptr;
    CTaskPanelGroup* group = markCurrentDatabase(page);
    if (!page) {
        updateCommandStates();
        return;
    }
    if (group)
        group->setExpanded(true);
    for (CVersionTreeView* tree : {page->versionTree(), page->baselineTree()}) {
        tree->setCurrentItem(tree->rootItem());
        if (collapseRoots)
            tree->rootItem()->setExpanded(false);
    }
    updateCommandStates();
}

void CMainFrame::createDataBasePane()
{
    m_dataBasePane = new QDockWidget(QStringLiteral("DataBase List"), this);
    m_dataBasePane->setObjectName(QStringLiteral("ID_%1").arg(cmd::DataBaseListPane));
    m_dataBasePane->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_dataBasePane->setWidget(m_wndTaskPanel);
    addDockWidget(Qt::LeftDockWidgetArea, m_dataBasePane);
    resizeDocks({m_dataBasePane}, {240}, Qt::Horizontal);
}

void CMainFrame::startWatchListTimer()
{
    // Timer 1 of the frame: its timeout drives the watch-list check.
    m_watchListTimer = new QTimer(this);
    m_watchListTimer->setObjectName(QStringLiteral("WatchListTimer"));
    m_watchListTimer->setInterval(WatchListInterval);
    m_watchMonitor = new WatchListMonitor(m_state.home, this);
    connect(m_watchListTimer, &QTimer::timeout, m_watchMonitor, &WatchListMonitor::runPass);
    m_watchListTimer->start();
}

void CMainFrame::chooseCurrentDatabase()
{
    std::vector<std::string> locations;
    locations.reserve(m_dataBases.size());
    for (const DataBaseEntry& db : m_dataBases)
        locations.push_back(db.location);
    const CurrentDatabaseChoice choice = choose_current_database(m_settings.show_default_database, locations);
    m_state.currentDb = choice.index;
    m_state.dataRoot = choice.dataRoot;
    apply_groups_to_panel(*m_wndTaskPanel, choice.groups);
}

void CMainFrame::createTrayIcon()
{
    m_trayMenu = std::make_unique<QMenu>();
    for (int id : tray_menu_layout())
        m_trayMenu->addAction(m_commands->action(id));
    m_trayIcon = new QSystemTrayIcon(AppIcons::programIcon(), this);
    m_trayIcon->setToolTip(QString::fromLatin1(TrayTip));
    m_trayIcon->setContextMenu(m_trayMenu.get());
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            showFromTray();
    });
}

// Only the commands of this window are connected here; the others keep their actions, whose
// states are still decided, until their handlers exist.
void CMainFrame::connectCommands()
{
    connect(m_commands->action(cmd::Quit), &QAction::triggered, this, &CMainFrame::hideToTray);
    connect(m_commands->action(cmd::TrayOpen), &QAction::triggered, this, &CMainFrame::showFromTray);
    connect(m_commands->action(cmd::TrayExit), &QAction::triggered, this, &CMainFrame::endProgram);
    connect(m_commands->action(cmd::ViewCalendar), &QAction::triggered, this, [this] { toggleViewCalendar(); });
    connect(m_commands->action(cmd::ViewOnlineUser), &QAction::triggered, this, [this] { toggleViewOnlineUser(); });
    connect_calendar_forwarders(*m_commands, *m_wndChildView, this);
    connect(m_commands->action(cmd::CreateRepository), &QAction::triggered, this, &CMainFrame::createRepository);
    connect(m_commands->action(cmd::RenameRepository), &QAction::triggered, this, &CMainFrame::renameRepository);
    connect(m_commands->action(cmd::DeleteRepository), &QAction::triggered, this, &CMainFrame::deleteRepository);
    connect(m_commands->action(cmd::ExpandAll), &QAction::triggered, this, &CMainFrame::expandAll);
    connect(m_commands->action(cmd::CollapseAll), &QAction::triggered, this, &CMainFrame::collapseAll);
    connect(m_commands->action(cmd::EditFileList), &QAction::triggered, this, &CMainFrame::editFileList);
    connect(m_commands->action(cmd::Lock), &QAction::triggered, this, &CMainFrame::lockBaseline);
    connect(m_commands->action(cmd::UnLock), &QAction::triggered, this, &CMainFrame::unlockBaseline);
    connect(m_commands->action(cmd::EditDataBaseList), &QAction::triggered, this, &CMainFrame::editDataBaseList);
    connect(m_commands->action(cmd::EditWatchList), &QAction::triggered, this, &CMainFrame::editWatchList);
    connect(m_commands->action(cmd::Option), &QAction::triggered, this, &CMainFrame::showOptions);
    connect(m_commands->action(cmd::HelpTopics), &QAction::triggered, this, &CMainFrame::showHelpTopics);
    connect(m_commands->action(cmd::WebPage), &QAction::triggered, this, &CMainFrame::openWebPage);
    connect(m_commands->action(cmd::About), &QAction::triggered, this, &CMainFrame::showAbout);

    const std::pair<int, void (VersionCommands::*)()> versionCommands[] = {
        {cmd::AddFile, &VersionCommands::addFile},
        {cmd::AddMultipleFile, &VersionCommands::addMultipleFile},
        {cmd::DeleteFile, &VersionCommands::deleteFile},
        {cmd::CheckOut, &VersionCommands::checkOut},
        {cmd::GetLatestVersion, &VersionCommands::getLatestVersion},
        {cmd::ViewChangeLog, &VersionCommands::viewChangeLog},
    };
    for (const auto& [id, run] : versionCommands) {
        connect(m_commands->action(id), &QAction::triggered, this, [this, run = run] {
            (m_versionCommands.get()->*run)();
            updateCommandStates();
        });
    }
    connect(m_commands->action(cmd::ViewFile), &QAction::triggered, this, &CMainFrame::viewFile);
    connect(m_commands->action(cmd::AddMemo), &QAction::triggered, this, &CMainFrame::addMemo);
    connect(m_commands->action(cmd::Find), &QAction::triggered, this, [this] { findInMemo(false); });
    connect(m_commands->action(cmd::FindNext), &QAction::triggered, this, [this] { findInMemo(true); });
    connect(m_commands->action(cmd::MoveFile), &QAction::triggered, this, &CMainFrame::moveFile);
    connect(m_commands->action(cmd::SendByEMail), &QAction::triggered, this, &CMainFrame::sendByEmail);
}

void CMainFrame::createVersionCommands()
{
    VersionCommandHost host;
    host.parent = this;
    host.home = m_state.home;
    host.repository = [this]() -> OpenRepository* { return m_pStore ? &m_open : nullptr; };
    host.report = reportView();
    host.setStatusText = [this](int pane, const QString& text) {
        if (StatusPane* p = statusPane(pane))
            p->setText(text);
    };
    host.setMemo = [this](const QString& memo) { memoView()->setMemo(memo); };
    host.revisionCounterChanged = [this](int32_t next) { m_nGlobalId = next; };
    m_versionCommands = std::make_unique<VersionCommands>(std::move(host));
    m_versionView = std::make_unique<VersionViewCommands>();
    m_email = std::make_unique<EmailCommand>();
}

VersionViewContext CMainFrame::versionViewContext()
{
    VersionViewContext context;
    context.parent = this;
    context.repository = m_pStore ? &m_open : nullptr;
    context.report = reportView();
    context.home = m_state.home;
    context.setMemo = [this](const QString& memo) { memoView()->setMemo(memo); };
    context.setPaneText = [this](int pane, const QString& text) {
        if (StatusPane* p = statusPane(pane))
            p->setText(text);
    };
    return context;
}

void CMainFrame::viewFile()
{
    m_versionView->viewFile(versionViewContext());
}

void CMainFrame::addMemo()
{
    m_versionView->addMemo(versionViewContext());
    updateCommandStates();
}

void CMainFrame::findInMemo(bool next)
{
    // The find state is the one of the kind the current database's page shows.
    const CMyTabCtrl* page = currentPage();
    const RepositoryKind kind = page ? page->currentKind() : m_open.kind;
    m_versionView->find(versionViewContext(), kind, next);
    updateCommandStates();
}

void CMainFrame::sendByEmail()
{
    EmailContext context;
    context.parent = this;
    context.repository = m_pStore ? &m_open : nullptr;
    context.focusedId = reportView()->focusedRecordId();
    context.home = m_state.home;
    m_email->run(context);
}

void CMainFrame::moveFile()
{
    std::vector<MoveDataBase> dataBases;
    for (size_t i = 0; i < m_dataBases.size(); ++i) {
        const CTaskPanelGroup* group = m_wndTaskPanel->group(static_cast<int>(i));
        dataBases.push_back({m_dataBases[i].name, m_dataBases[i].location, group && group->isShown()});
    }
    const VersionMover::Status status = m_versionView->moveFile(versionViewContext(), dataBases);
    if (status != VersionMover::Status::NoVersion && status != VersionMover::Status::NoTarget)
        ReadGlobalId(m_state.home.confFile("globalid"), m_nGlobalId);
    updateCommandStates();
}

int CMainFrame::showHelpTopics()
{
    // A missing help file shows the user nothing; a failing opener is shown with its cause.
    const int rc = HelpCommands::showHelpTopics(QString::fromStdString(m_state.home.root()), this);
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

void CMainFrame::showAbout()
{
    HelpCommands::showAbout();
}

void CMainFrame::updateViewChecks()
{
    m_commands->action(cmd::ViewCalendar)->setChecked(m_settings.calendar != 0);
    m_commands->action(cmd::ViewOnlineUser)->setChecked(m_settings.online_user != 0);
}

CommandStateInput CMainFrame::commandStateInput() const
{
    CommandStateInput input;
    input.hasDatabase = m_state.currentDb != -1;
    input.currentDb = m_state.currentDb;
    input.reportRow = reportView()->hasFocusedRecord();
    input.store = m_open.isOpen() ? CommandStateInput::StoreAccess::Writable : CommandStateInput::StoreAccess::Closed;
    const CMyTabCtrl* page = currentPage();
    if (!input.hasDatabase || !page)
        return input;
    const CVersionTreeView* tree = page->currentTree();
    input.kind = static_cast<int>(tree->kind());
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
    m_commands->applyRepositoryStates(commandStateInput());
    update_calendar_commands(*m_commands, *m_wndChildView);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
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
    m_trayIcon->show();
    showTrayBalloon(QString::fromLatin1(BalloonTitle), QString::fromLatin1(BalloonText));
    hide();
    m_hiddenToTray = true;
}

void CMainFrame::showFromTray()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    m_hiddenToTray = false;
}

void CMainFrame::raiseWindow()
{
    showFromTray();
    raise();
    activateWindow();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!m_wndChildView)
        return;   // a resize while the window is still being built
    setStatusPaneWidths(width());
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
    if (setting != 0) {
        setting = 0;
        m_wndChildView->removeTabContaining(QString::fromLatin1(caption));
    } else {
        setting = 1;
        (m_wndChildView->*append)();
    }
    updateViewChecks();
    const int rc = WritePrivateProfileInt(m_state.home.confFile("config.ini"), "View", key, setting);
    if (rc != 0)
        debug_print("cannot write [View] %s: %d\n", key, rc);
    return rc;
}

void CMainFrame::endProgram()
{
    if (m_ending)
        return;
    m_ending = true;
    shutdown();
    close();
    QCoreApplication::quit();
}

void CMainFrame::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_watchListTimer->stop();
    // Order of the steps: the repository trees (repository.xml), then the messaging, then the tray icon.
    int error = 0;
    if (writeRepositoryTrees(&error) != RepositoryXml::Status::Ok)
        debug_print("cannot write repository.xml: errno %d\n", error);
    closeRepository();
    if (CCalendarDemoView* calendar = m_wndChildView->calendarDemoView())
        calendar->SaveDataProvider();
    m_wndChildView->stopMessaging();
    if (m_trayIcon)
        m_trayIcon->hide();
}
