// A database page with its two repository trees; it passes on what happens in them with itself attached.
#include "CMyTabCtrl.h"

CMyTabCtrl::CMyTabCtrl(int index, const QString& name, const std::string& folder, QWidget* parent)
    : QTabWidget(parent), m_index(index), m_name(name), m_folder(folder)
{
    m_versionTree = new CVersionTreeView(RepositoryKind::Version, this);
    m_baselineTree = new CVersionTreeView(RepositoryKind::Baseline, this);
    // Each tree gets the database folder and a flag that is true only on the default database's
    // page, index 0.
    m_versionTree->setDatabase(folder, index == 0);
    m_baselineTree->setDatabase(folder, index == 0);
    // The tab order matters: currentKind() takes tab 1 as BaseLine and any other tab as Version.
    addTab(m_versionTree, QStringLiteral("Version"));
    addTab(m_baselineTree, QStringLiteral("BaseLine"));
    setCurrentIndex(0);
    connectTree(m_versionTree);
    connectTree(m_baselineTree);
    // Connected after the tabs are added and tab 0 is chosen, so building the page emits no
    // kindChanged; later tab switches emit it with the page attached.
    connect(this, &QTabWidget::currentChanged, this, [this](int) { emit kindChanged(this, currentKind()); });
}

void CMyTabCtrl::connectTree(CVersionTreeView* tree)
{
    // Each lambda captures its tree, so the page's signals tell which of its two trees sent them;
    // the page is the context object, so the connections end with it.
    connect(tree, &CVersionTreeView::repositorySelectionChanged, this,
            [this, tree](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                emit repositorySelectionChanged(this, tree, current, previous);
            });
    connect(tree, &CVersionTreeView::focusEntered, this, [this, tree] { emit treeFocusEntered(this, tree); });
    connect(tree, &CVersionTreeView::contextMenuRequested, this,
            [this, tree](const QPoint& pos, CVersionTreeView::ItemKind kind) {
                emit treeContextMenuRequested(this, tree, pos, kind);
            });
}

CVersionTreeView* CMyTabCtrl::tree(RepositoryKind kind) const
{
    return kind == RepositoryKind::Version ? m_versionTree : m_baselineTree;
}

RepositoryKind CMyTabCtrl::currentKind() const
{
    return currentIndex() == 1 ? RepositoryKind::Baseline : RepositoryKind::Version;
}

// Each tree takes its model; the pointers are moved on, so the page itself keeps no share of them.
void CMyTabCtrl::setTreeModels(std::shared_ptr<RepositoryTree> version, std::shared_ptr<RepositoryTree> baseline)
{
    m_versionTree->setTreeModel(std::move(version));
    m_baselineTree->setTreeModel(std::move(baseline));
}

void CMyTabCtrl::setTrees(const std::vector<RepoNode>& version, const std::vector<RepoNode>& baseline)
{
    m_versionTree->setRepositories(version);
    m_baselineTree->setRepositories(baseline);
}

// The database name as UTF-8, then the repositories of the version tree, then those of the
// baseline tree.
RepositoryXmlDatabase CMyTabCtrl::xmlDatabase() const
{
    return {m_name.toStdString(), m_versionTree->repositories(), m_baselineTree->repositories()};
}
