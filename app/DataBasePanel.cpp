// The database pages: building them from the database list and repository.xml, the current database, and what the database list dialog and the options change.
#include "DataBasePanel.h"

#include "CMyTabCtrl.h"
#include "CTaskPanel.h"
#include "CurrentDatabase.h"
#include "CurrentRepository.h"
#include "OptionsCommand.h"
#include "Prompt.h"
#include "durable_file.h"

#include <memory>

// QObject parenting to `window` makes Qt delete the panel with the window. `state` and `current`
// are held by reference and must outlive the panel. The task panel is also a child of `window`.
DataBasePanel::DataBasePanel(FrameState& state, CurrentRepository& current, int theme, QWidget* window)
    : QObject(window), m_state(state), m_current(current), m_window(window)
{
    m_taskPanel = new CTaskPanel(window);
    m_taskPanel->setObjectName(QStringLiteral("CTaskPanel"));
    m_taskPanel->setTheme(theme);
}

// The pages are owned by their task panel groups, so nothing is deleted here.
DataBasePanel::~DataBasePanel() = default;

// Replaces m_dataBases wholesale. It has to run before createPages and chooseCurrentDatabase,
// because both walk this list by index.
void DataBasePanel::loadDataBaseList(int showDefault)
{
    m_dataBases = LoadDataBaseList(m_state.home.confFile("database.list"), m_state.home.data(),
                                   DataBaseListFor::Quillet, showDefault);
}

void DataBasePanel::createPages()
{
    // The repository trees are read before any tab is built, since each createDataBaseTab ends in
    // fillRepositoryTrees, which fills its trees through m_trees.setPage.
    m_trees.load(m_state.home.confFile("repository.xml"));
    for (int i = 0; i < dataBaseCount(); ++i)
        createDataBaseTab(i);
}

// Passes the locations in index order to choose_current_database. For example, with showDefault 0
// and three databases, index 1 becomes current, group 0 is hidden and group 2 starts collapsed.
void DataBasePanel::chooseCurrentDatabase(int showDefault)
{
    std::vector<std::string> locations;
    locations.reserve(m_dataBases.size());
    for (const DataBaseEntry& db : m_dataBases)
        locations.push_back(db.location);
    const CurrentDatabaseChoice choice = choose_current_database(showDefault, locations);
    m_state.currentDb = choice.index;
    m_state.dataRoot = choice.dataRoot;
    apply_groups_to_panel(*m_taskPanel, choice.groups);
}

// Returns 0 on success. It returns -1 when the task panel refuses the group; the unique_ptr then
// deletes the page, and m_pages and the trees stay untouched.
int DataBasePanel::createDataBaseTab(int index, bool listStores)
{
    // The page with the Version and BaseLine trees of the database goes into this group.
    const DataBaseEntry& db = m_dataBases[static_cast<size_t>(index)];
    auto page = std::make_unique<CMyTabCtrl>(index, QString::fromStdString(db.name), db.location);
    page->setObjectName(QStringLiteral("CMyTabCtrl"));
    page->setMinimumHeight(160);
    CTaskPanelGroup* group = m_taskPanel->addGroup(QString::fromStdString(db.name), page.get());
    if (!group)
        return -1;
    // Ownership is released only after the group has accepted the page, so the failure path above
    // cannot leak it.
    CMyTabCtrl* added = page.release();   // the group owns it now
    group->setSpecial(index == 0);
    // Resizing pads any gap with nullptr slots, which dataBasePage reports as no page.
    if (m_pages.size() <= static_cast<size_t>(index))
        m_pages.resize(static_cast<size_t>(index) + 1, nullptr);
    m_pages[static_cast<size_t>(index)] = added;
    fillRepositoryTrees(added, listStores);
    connectPage(added);
    return 0;
}

void DataBasePanel::fillRepositoryTrees(CMyTabCtrl* page, bool listStores)
{
    const int index = page->databaseIndex();
    // Index 0 is passed as the default database. A nonzero firstStart is turned into a bool for
    // setPage.
    const RepositoryTrees::Filled filled = m_trees.setPage(index, page->databaseName().toStdString(),
                                                           page->databasePath(), index == 0,
                                                           m_state.firstStart != 0, listStores);
    // Each message once per run, not once per page or tree.
    if (filled.invalidFile && !m_invalidConfigShown) {
        m_invalidConfigShown = true;
        // The first line stays the old text; the next one names where the file was kept.
        Prompt::error(m_window, QString::fromStdString(m_trees.invalidFileText()));
    }
    if (filled.badEntry && !m_invalidProjectShown) {
        m_invalidProjectShown = true;
        Prompt::error(m_window, QString::fromLatin1(RepositoryXml::kInvalidProjectText));
    }
    // The trees are handed to the page only after setPage has filled them for this index.
    page->setTreeModels(m_trees.tree(index, RepositoryKind::Version), m_trees.tree(index, RepositoryKind::Baseline));
}

void DataBasePanel::connectPage(CMyTabCtrl* page)
{
    // The previous item of the selection signal is dropped; only the new one decides what opens.
    connect(page, &CMyTabCtrl::repositorySelectionChanged, this,
            [this](CMyTabCtrl* p, CVersionTreeView* tree, QTreeWidgetItem* current, QTreeWidgetItem*) {
                onTreeSelectionChanged(p, tree, current);
            });
    connect(page, &CMyTabCtrl::treeFocusEntered, this, &DataBasePanel::onTreeFocusEntered);
    connect(page, &CMyTabCtrl::kindChanged, this, &DataBasePanel::onKindChanged);
    connect(page, &CMyTabCtrl::treeContextMenuRequested, this, &DataBasePanel::onTreeContextMenu);
}

CMyTabCtrl* DataBasePanel::dataBasePage(int index) const
{
    // Rejects -1 (no current database) and indices past the end; padded slots give null as well.
    if (index < 0 || static_cast<size_t>(index) >= m_pages.size())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

CMyTabCtrl* DataBasePanel::currentPage() const
{
    return dataBasePage(m_state.currentDb);
}

CVersionTreeView* DataBasePanel::currentTree() const
{
    CMyTabCtrl* page = currentPage();
    return page ? page->currentTree() : nullptr;
}

void DataBasePanel::makeDatabaseCurrent(CMyTabCtrl* page)
{
    // Skips re-marking when the page's database is already current, so the group mark and dataRoot
    // are not reset.
    if (page->databaseIndex() != m_state.currentDb)
        markCurrentDatabase(page);
}

// The old group is unmarked first, so at most one group is marked at a time. A null page sets
// currentDb to -1 and empties dataRoot, and null is returned; otherwise the newly marked group is
// returned, which may itself be null.
CTaskPanelGroup* DataBasePanel::markCurrentDatabase(const CMyTabCtrl* page)
{
    if (CTaskPanelGroup* old = m_taskPanel->group(m_state.currentDb))
        old->setSpecial(false);
    m_state.currentDb = page ? page->databaseIndex() : -1;
    m_state.dataRoot = page ? database_root(page->databasePath()) : std::string();
    CTaskPanelGroup* group = page ? m_taskPanel->group(m_state.currentDb) : nullptr;
    if (group)
        group->setSpecial(true);
    return group;
}

void DataBasePanel::onTreeSelectionChanged(CMyTabCtrl* page, CVersionTreeView* tree, QTreeWidgetItem* current)
{
    // While no database is current, tree events open nothing.
    if (m_state.currentDb == -1)
        return;
    // Whatever a command checks afterwards is the database of the repository opened here.
    makeDatabaseCurrent(page);
    m_current.showItem(page, tree, current);
}

void DataBasePanel::onTreeFocusEntered(CMyTabCtrl* page, CVersionTreeView* tree)
{
    // Focus acts only when it moves to another database's page. Within the current page, the
    // selection signal already keeps the open repository in step.
    if (m_state.currentDb == -1 || page->databaseIndex() == m_state.currentDb)
        return;
    makeDatabaseCurrent(page);
    // Reopens what that tree last had selected, rather than its current item, since focus alone
    // selects nothing.
    m_current.showItem(page, tree, tree->lastSelectedRepository());
}

void DataBasePanel::onKindChanged(CMyTabCtrl* page, RepositoryKind kind)
{
    if (m_state.currentDb == -1)
        return;
    makeDatabaseCurrent(page);
    CVersionTreeView* tree = page->tree(kind);
    // The tree of the kind just switched to opens whatever item is current in it.
    m_current.showItem(page, tree, tree->currentItem());
}

void DataBasePanel::onTreeContextMenu(CMyTabCtrl* page, CVersionTreeView* tree, const QPoint& globalPos,
                                      CVersionTreeView::ItemKind itemKind)
{
    if (m_state.currentDb == -1)
        return;
    // The menu's commands work on the current database's tree, so this one must be it.
    if (page->databaseIndex() != m_state.currentDb)
        onTreeFocusEntered(page, tree);
    // The item kind and tree kind map to a popup_menu id; the menu is then built by whoever
    // receives the signal.
    emit contextMenuRequested(CVersionTreeView::menuId(itemKind, tree->kind()), globalPos);
}

DataBaseEntry DataBasePanel::dataBase(int index) const
{
    // An out-of-range index returns a default entry instead of failing.
    if (index < 0 || index >= dataBaseCount())
        return {};
    return m_dataBases[static_cast<size_t>(index)];
}

bool DataBasePanel::isDataBaseShown(int index) const
{
    const CTaskPanelGroup* group = m_taskPanel->group(index);
    return group && group->isShown();
}

int DataBasePanel::openRepositoryDataBase() const
{
    return m_current.dataBaseIndex();
}

int DataBasePanel::addDataBasePage(const DataBaseEntry& entry)
{
    // The entry is pushed first, because createDataBaseTab reads it by index. If the tab cannot be
    // built, the entry is popped back off.
    m_dataBases.push_back(entry);
    const int index = dataBaseCount() - 1;
    if (createDataBaseTab(index, true) != 0) {
        m_dataBases.pop_back();
        return -1;
    }
    // createDataBaseTab marks index 0 as special, so that mark is cleared here; an added page
    // never becomes current through this path.
    if (CTaskPanelGroup* group = m_taskPanel->group(index))
        group->setSpecial(false);
    return index;
}

void DataBasePanel::hideDataBasePage(int index)
{
    // Only the group is hidden and unmarked. The page and the entry stay, so the indices of later
    // databases do not shift.
    if (CTaskPanelGroup* group = m_taskPanel->group(index)) {
        group->setShown(false);
        group->setSpecial(false);
    }
}

void DataBasePanel::setCurrentDataBase(int index, bool collapseRoots)
{
    // A hidden or unknown index gives a null page. markCurrentDatabase then leaves no database
    // current, and the command states are still refreshed.
    CMyTabCtrl* page = isDataBaseShown(index) ? dataBasePage(index) : nullptr;
    CTaskPanelGroup* group = markCurrentDatabase(page);
    if (!page) {
        emit commandStatesChanged();
        return;
    }
    if (group)
        group->setExpanded(true);
    // Both trees go back to their root items, so nothing stays selected below the roots.
    for (CVersionTreeView* tree : {page->versionTree(), page->baselineTree()}) {
        tree->setCurrentItem(tree->rootItem());
        if (collapseRoots)
            tree->rootItem()->setExpanded(false);
    }
    emit commandStatesChanged();
}

void DataBasePanel::clearCurrentRepository()
{
    m_current.clear();
}

RepositoryXml::Status DataBasePanel::writeRepositoryTrees(int* error) const
{
    // The default database is always written, even while its group is hidden.
    std::vector<bool> written(m_pages.size(), false);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const CTaskPanelGroup* group = m_taskPanel->group(static_cast<int>(i));
        written[i] = m_pages[i] && (i == 0 || (group && group->isShown()));
    }
    return m_trees.write(m_state.home.confFile("repository.xml"), written, error);
}

void DataBasePanel::saveRepositoryTrees()
{
    int error = 0;
    const RepositoryXml::Status status = writeRepositoryTrees(&error);
    if (status == RepositoryXml::Status::Ok)
        return;
    const std::string path = m_state.home.confFile("repository.xml");
    // The message at start said that the file could not be kept aside and is not saved over:
    // once a run is enough.
    if (status == RepositoryXml::Status::NotKept) {
        if (m_invalidConfigShown)
            return;
        m_invalidConfigShown = true;
    }
    QString text = QStringLiteral("Can not save the repository trees in %1!").arg(QString::fromStdString(path));
    if (status == RepositoryXml::Status::NotKept)
        text += QStringLiteral(" The unreadable file there could not be kept aside, so it is left as it is.");
    else if (error != 0)
        text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(replacement_error_text(error).c_str()));
    Prompt::error(m_window, text);
}

void DataBasePanel::setShownGroupsExpanded(bool expanded)
{
    for (int i = 0; i < dataBaseCount(); ++i) {
        CTaskPanelGroup* group = m_taskPanel->group(i);
        // Hidden groups keep their expanded state unchanged.
        if (group && group->isShown())
            group->setExpanded(expanded);
    }
}

std::vector<DataBaseGroupState> DataBasePanel::groupStates() const
{
    std::vector<DataBaseGroupState> states;
    for (int i = 0; i < dataBaseCount(); ++i) {
        const CTaskPanelGroup* group = m_taskPanel->group(i);
        // A database index without a group reports hidden, collapsed and unmarked.
        states.push_back(group ? DataBaseGroupState{group->isShown(), group->isExpanded(), group->isSpecial()}
                               : DataBaseGroupState{false, false, false});
    }
    return states;
}

std::vector<MoveDataBase> DataBasePanel::moveDataBases() const
{
    std::vector<MoveDataBase> dataBases;
    for (int i = 0; i < dataBaseCount(); ++i) {
        const DataBaseEntry& db = m_dataBases[static_cast<size_t>(i)];
        // Each entry carries the name, the location and whether its group is shown, in index
        // order.
        dataBases.push_back({db.name, db.location, isDataBaseShown(i)});
    }
    return dataBases;
}

void DataBasePanel::applyOptions(const OptionsChange& change)
{
    // The repository is closed before the groups change, so nothing stays open from a database the
    // options may hide.
    if (change.clearRepository)
        m_current.clear();
    apply_options_to_panel(*m_taskPanel, change);
    // With a database to select, setCurrentDataBase works out currentDb and dataRoot from the
    // page. Otherwise they are taken from the change as given.
    if (change.selectRootsOf >= 0) {
        setCurrentDataBase(change.selectRootsOf, change.collapseRoots);
    } else {
        m_state.currentDb = change.currentDb;
        m_state.dataRoot = change.dataRoot;
    }
}
