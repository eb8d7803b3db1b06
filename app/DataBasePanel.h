// The database pages of the main window: one task-panel group and page per database, the current database and the repository trees kept in repository.xml.
#pragma once
#include "CVersionTreeView.h"
#include "DataBaseGroupState.h"
#include "DataBaseList.h"
#include "DataBasePages.h"
#include "Home.h"
#include "RepositoryTrees.h"
#include "CMoveFile.h"

#include <QObject>
#include <string>
#include <vector>

class CMyTabCtrl;
class CTaskPanel;
class CTaskPanelGroup;
class CurrentRepository;
class QWidget;
struct OptionsChange;

// What the whole program shares about where it works.
struct FrameState {
    Home home;
    std::string dataRoot;   // folder of the current database with a trailing '/'; empty when none
    int currentDb = -1;     // index into the database list; 0 the default database; -1 none
    int firstStart = 0;     // 1 during the first start after installation
};

// Index i numbers the same database in the list, the group and the page. Choosing a tree item
// opens its repository in `current`.
class DataBasePanel : public QObject, public DataBasePages {
    Q_OBJECT
public:
    // The task panel is made in `theme` as a child of `window`; the frame docks it.
    DataBasePanel(FrameState& state, CurrentRepository& current, int theme, QWidget* window);
    ~DataBasePanel() override;

    CTaskPanel* taskPanel() const { return m_taskPanel; }
    const std::vector<DataBaseEntry>& dataBases() const { return m_dataBases; }

    // Start-up, in this order: the database list, the pages with their trees, the current database.
    void loadDataBaseList(int showDefault);
    void createPages();
    void chooseCurrentDatabase(int showDefault);

    // The page of a database (null when there is none), and the page and tree the repository
    // commands work on: those of the current database and the tab it shows.
    CMyTabCtrl* dataBasePage(int index) const;
    CMyTabCtrl* currentPage() const;
    CVersionTreeView* currentTree() const;

    int dataBaseCount() const override { return static_cast<int>(m_dataBases.size()); }
    DataBaseEntry dataBase(int index) const override;
    bool isDataBaseShown(int index) const override;
    int currentDataBase() const override { return m_state.currentDb; }
    int openRepositoryDataBase() const override;
    int addDataBasePage(const DataBaseEntry& entry) override;
    void hideDataBasePage(int index) override;
    void setCurrentDataBase(int index, bool collapseRoots) override;
    void clearCurrentRepository() override;

    // Writes conf/repository.xml from the trees of the default database and every shown one.
    RepositoryXml::Status writeRepositoryTrees(int* error = nullptr) const;
    // The same after a command changed a tree; a failure is said in a box.
    void saveRepositoryTrees();
    // Expand All and Collapse All: the groups of the shown databases.
    void setShownGroupsExpanded(bool expanded);

    // The groups as the Options dialog and Move see them, and the Options dialog's change applied.
    std::vector<DataBaseGroupState> groupStates() const;
    std::vector<MoveDataBase> moveDataBases() const;
    void applyOptions(const OptionsChange& change);

signals:
    // The state the command rules read changed: the current database or a tree.
    void commandStatesChanged();
    // A tree of the current database asked for its popup menu.
    void contextMenuRequested(int menuId, const QPoint& globalPos);

private:
    // `listStores`: a page added while the program runs, whose trees come from the store files
    // when repository.xml holds nothing of its database.
    int createDataBaseTab(int index, bool listStores = false);
    void fillRepositoryTrees(CMyTabCtrl* page, bool listStores);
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

    FrameState& m_state;
    CurrentRepository& m_current;
    QWidget* m_window;
    CTaskPanel* m_taskPanel = nullptr;        // owned through Qt parents
    std::vector<DataBaseEntry> m_dataBases;
    std::vector<CMyTabCtrl*> m_pages;         // one per database, owned through Qt parents
    RepositoryTrees m_trees;                  // every page's trees; the file is read once at start
    bool m_invalidConfigShown = false;
    bool m_invalidProjectShown = false;
};
