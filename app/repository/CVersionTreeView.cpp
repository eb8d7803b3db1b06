// A repository tree: items, images, selection, focus and popup-menu requests.
#include "CVersionTreeView.h"

#include "BaselineFiles.h"
#include "PopupMenuIds.h"
#include "RepositoryName.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Both roles sit above Qt::UserRole, so they do not clash with the text and icon roles.
// kLockedRole holds the bool that refreshLock sets and isLocked reads.
constexpr int kLockedRole = Qt::UserRole + 1;
// The id of the repository the item shows.
constexpr int kIdRole = Qt::UserRole + 2;

// Draws a 16 by 16 folder on a transparent background; the open folder adds a lighter slanted
// front panel over the back.
QPixmap folderPixmap(bool open)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor edge(150, 110, 20);
    p.setPen(edge);
    p.setBrush(QColor(236, 196, 90));
    p.drawRect(1, 3, 6, 2);   // the tab
    p.drawRect(1, 4, 13, 10);  // the back
    if (open) {
        QPainterPath front;
        front.moveTo(1, 14);
        front.lineTo(4, 7);
        front.lineTo(15, 7);
        front.lineTo(12, 14);
        front.closeSubpath();
        p.setBrush(QColor(252, 226, 140));
        p.drawPath(front);
    }
    return pixmap;
}

QPixmap lockPixmap()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRect(4, 1, 8, 9), 0, 180 * 16);   // the shackle
    p.drawLine(4, 5, 4, 8);
    p.drawLine(12, 5, 12, 8);
    p.setPen(QColor(120, 90, 10));
    p.setBrush(QColor(220, 170, 40));
    p.drawRect(2, 7, 12, 8);                     // the body
    p.setPen(QPen(QColor(60, 40, 0), 2));
    p.drawPoint(8, 11);
    return pixmap;
}

// The three icons are built on the first call and shared by every view after that; any image other
// than Open or Locked gets the closed folder.
const QIcon& iconFor(CVersionTreeView::Image image)
{
    static const QIcon closed(folderPixmap(false));
    static const QIcon open(folderPixmap(true));
    static const QIcon locked(lockPixmap());
    switch (image) {
    case CVersionTreeView::Image::Open: return open;
    case CVersionTreeView::Image::Locked: return locked;
    default: return closed;
    }
}

}  // namespace

// The root item is made by the view itself, not taken from the tree. It is entered under kRoot in
// m_items, and treeReset deletes only its children. The view registers as an observer here and
// unregisters in the destructor.
CVersionTreeView::CVersionTreeView(RepositoryKind kind, QWidget* parent)
    : QTreeWidget(parent), m_model(std::make_shared<RepositoryTree>()), m_kind(kind)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    m_root = new QTreeWidgetItem(this, QStringList{QString::fromLatin1(kRootText)});
    m_root->setIcon(0, iconFor(Image::Closed));
    m_root->setData(0, kIdRole, RepositoryTree::kRoot);
    m_root->setExpanded(true);
    m_items[RepositoryTree::kRoot] = m_root;
    m_model->addObserver(this);
    connect(this, &QTreeWidget::currentItemChanged, this, &CVersionTreeView::onCurrentItemChanged);
}

CVersionTreeView::~CVersionTreeView()
{
    m_model->removeObserver(this);
}

void CVersionTreeView::setTreeModel(std::shared_ptr<RepositoryTree> tree)
{
    // A null tree, or the one already shown, is ignored. The view observes the new tree before it
    // rebuilds its items from it.
    if (!tree || tree == m_model)
        return;
    m_model->removeObserver(this);
    m_model = std::move(tree);
    m_model->addObserver(this);
    treeReset();
}

RepositoryTree::Id CVersionTreeView::idOf(const QTreeWidgetItem* item) const
{
    // An item outside this view's root maps to kRoot, so addRepository given such a parent adds at
    // the top level.
    if (!item || !contains(item))
        return RepositoryTree::kRoot;
    return item->data(0, kIdRole).value<RepositoryTree::Id>();
}

QTreeWidgetItem* CVersionTreeView::itemOf(RepositoryTree::Id id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
}

void CVersionTreeView::setDatabase(const std::string& folder, bool defaultDatabase)
{
    m_folder = folder;
    m_defaultDatabase = defaultDatabase;
    refreshLocks();
}

CVersionTreeView::ItemKind CVersionTreeView::itemKind(const QTreeWidgetItem* item) const
{
    if (!item)
        return ItemKind::None;
    if (isRoot(item))
        return ItemKind::Root;
    if (m_defaultDatabase && item->text(0) == QLatin1String("default"))
        return ItemKind::DefaultRepository;
    return ItemKind::Repository;
}

int CVersionTreeView::menuId(ItemKind itemKind, RepositoryKind treeKind)
{
    const bool version = treeKind == RepositoryKind::Version;
    switch (itemKind) {
    case ItemKind::Root: return popup_menu::RepositoryRoot;
    case ItemKind::DefaultRepository:
        return version ? popup_menu::DefaultVersionRepository : popup_menu::DefaultBaseline;
    case ItemKind::Repository: return version ? popup_menu::VersionRepository : popup_menu::Baseline;
    case ItemKind::None: break;
    }
    return 0;
}

void CVersionTreeView::setRepositories(const std::vector<RepoNode>& repositories)
{
    m_model->assign(repositories);
}

std::vector<RepoNode> CVersionTreeView::repositories() const
{
    return m_model->repositories();
}

QTreeWidgetItem* CVersionTreeView::addRepository(QTreeWidgetItem* parent, const QString& name)
{
    // itemOf finds the item only once the tree's repositoryAdded notice has built it; otherwise
    // the result is null.
    return itemOf(m_model->add(idOf(parent), name.toStdString()));
}

bool CVersionTreeView::removeRepository(QTreeWidgetItem* item)
{
    // The root and foreign items are turned away first because idOf maps them to kRoot, which
    // would ask the tree to remove the root.
    if (!item || isRoot(item) || !contains(item))
        return false;
    return m_model->remove(idOf(item));
}

void CVersionTreeView::renameRepository(QTreeWidgetItem* item, const QString& name)
{
    if (!item || isRoot(item) || !contains(item))
        return;
    m_model->rename(idOf(item), name.toStdString());
}

void CVersionTreeView::treeReset()
{
    // Removing a selected item moves the selection to the root once, rather than through each item.
    if (currentItem() && !isRoot(currentItem()))
        setCurrentItem(m_root);
    // Every repository item is deleted below, so the open and last selected pointers are cleared
    // first.
    m_open = nullptr;
    m_lastSelected = nullptr;
    qDeleteAll(m_root->takeChildren());
    m_items.clear();
    m_items[RepositoryTree::kRoot] = m_root;
    // The stack visits subtrees in no fixed order, but each parent's children are made in the
    // order children gives, so sibling order is kept. An id is pushed only after makeItem has
    // entered it in m_items, so at() finds it.
    std::vector<RepositoryTree::Id> pending{RepositoryTree::kRoot};
    while (!pending.empty()) {
        const RepositoryTree::Id parent = pending.back();
        pending.pop_back();
        QTreeWidgetItem* parentItem = m_items.at(parent);
        for (const RepositoryTree::Id id : m_model->children(parent)) {
            makeItem(id, parentItem);
            pending.push_back(id);
        }
    }
    m_root->setExpanded(true);
}

void CVersionTreeView::repositoryAdded(RepositoryTree::Id id)
{
    QTreeWidgetItem* parent = itemOf(m_model->parent(id));
    makeItem(id, parent);
    // The parent's item is expanded so the new repository can be seen.
    parent->setExpanded(true);
}

void CVersionTreeView::repositoryRenamed(RepositoryTree::Id id)
{
    if (QTreeWidgetItem* item = itemOf(id)) {
        item->setText(0, repository_display_name(m_model->name(id)));
        // The lock is read again because the lock file is looked up by the repository's name.
        refreshLock(item);
    }
}

void CVersionTreeView::repositoryRemoved(RepositoryTree::Id id, RepositoryTree::Id, std::size_t)
{
    QTreeWidgetItem* item = itemOf(id);
    if (!item)
        return;
    // The id is dropped from m_items first, so lookups made while the selection moves below no
    // longer find the item.
    m_items.erase(id);
    QTreeWidgetItem* parent = item->parent();
    const int index = parent->indexOfChild(item);
    const bool wasExpanded = item->isExpanded();
    // Example: P holds [X, Y] and X holds [X1, X2]. The children go in after X, giving [X, X1, X2,
    // Y], and deleting X leaves [X1, X2, Y]. Their m_items entries stay valid.
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    parent->insertChildren(index + 1, children);
    // If X was expanded its children were visible, so the parent is expanded to keep them visible.
    if (wasExpanded)
        parent->setExpanded(true);
    // The pointers are cleared before the item is deleted, so neither is left dangling.
    if (m_open == item)
        m_open = nullptr;
    if (m_lastSelected == item)
        m_lastSelected = nullptr;
    // Taking the selected item moves the selection, which is reported like any other move.
    delete parent->takeChild(parent->indexOfChild(item));
}

QTreeWidgetItem* CVersionTreeView::makeItem(RepositoryTree::Id id, QTreeWidgetItem* parent)
{
    auto* item = new QTreeWidgetItem(parent);
    // The id is stored before refreshLock, which reads it back through nameOf.
    item->setData(0, kIdRole, id);
    item->setText(0, repository_display_name(m_model->name(id)));
    m_items[id] = item;
    refreshLock(item);
    return item;
}

bool CVersionTreeView::contains(const QTreeWidgetItem* item) const
{
    // Walks up the parents to the root; an item of another widget, or a detached one, never meets
    // m_root.
    for (const QTreeWidgetItem* it = item; it; it = it->parent()) {
        if (it == m_root)
            return true;
    }
    return false;
}

bool CVersionTreeView::hasTopLevelName(const QString& name, Qt::CaseSensitivity cs) const
{
    for (const RepositoryTree::Id id : m_model->children(RepositoryTree::kRoot)) {
        if (repository_display_name(m_model->name(id)).compare(name, cs) == 0)
            return true;
    }
    return false;
}

std::string CVersionTreeView::nameOf(const QTreeWidgetItem* item)
{
    if (!item)
        return {};
    // Being static, it serves any item. For the root, an item of another kind of widget or one
    // outside the root, it falls back to the shown text.
    const auto* view = qobject_cast<const CVersionTreeView*>(item->treeWidget());
    if (!view || view->isRoot(item) || !view->contains(item))
        return item->text(0).toStdString();
    return view->m_model->name(view->idOf(item));
}

QString CVersionTreeView::selectedName() const
{
    return m_lastSelected ? m_lastSelected->text(0) : QString();
}

void CVersionTreeView::setOpenItem(QTreeWidgetItem* item)
{
    QTreeWidgetItem* old = m_open;
    // The root and foreign items cannot be open. The old item is redrawn before the new one, so at
    // most one shows the open folder.
    m_open = (item && !isRoot(item) && contains(item)) ? item : nullptr;
    if (old && old != m_open)
        updateImage(old);
    if (m_open)
        updateImage(m_open);
}

bool CVersionTreeView::isLocked(const QTreeWidgetItem* item) const
{
    return item && item->data(0, kLockedRole).toBool();
}

void CVersionTreeView::refreshLock(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Only baselines of a known folder can be locked, never the root, and only a result of exactly
    // 1 counts as locked.
    const bool locked = m_kind == RepositoryKind::Baseline && !isRoot(item) && !m_folder.empty() &&
                        IsBaselineLocked(m_folder, nameOf(item)) == 1;
    item->setData(0, kLockedRole, locked);
    updateImage(item);
}

void CVersionTreeView::refreshLocks()
{
    std::vector<QTreeWidgetItem*> pending{m_root};
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        refreshLock(item);
        for (int i = 0; i < item->childCount(); ++i)
            pending.push_back(item->child(i));
    }
}

CVersionTreeView::Image CVersionTreeView::imageOf(const QTreeWidgetItem* item) const
{
    if (!item || isRoot(item))
        return Image::Closed;
    if (isLocked(item))
        return Image::Locked;
    return item == m_open ? Image::Open : Image::Closed;
}

void CVersionTreeView::updateImage(QTreeWidgetItem* item)
{
    item->setIcon(0, iconFor(imageOf(item)));
}

void CVersionTreeView::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // The view makes its first item current when it first gets the focus; that is no selection,
    // and it is undone once the focus has arrived.
    if (!current)
        return;
    if (m_focusing && !previous) {
        m_autoCurrent = true;
        return;
    }
    // The root never becomes the last selected item, so selecting it keeps the previous
    // repository.
    if (!isRoot(current))
        m_lastSelected = current;
    emit repositorySelectionChanged(current, previous);
}

void CVersionTreeView::focusInEvent(QFocusEvent* event)
{
    // The flags bracket the base call because the view makes an item current inside it. Clearing
    // the current index then reports a null current, which onCurrentItemChanged ignores.
    m_focusing = true;
    m_autoCurrent = false;
    QTreeWidget::focusInEvent(event);
    m_focusing = false;
    if (m_autoCurrent) {
        m_autoCurrent = false;
        selectionModel()->clearCurrentIndex();
    }
    emit focusEntered();
}

void CVersionTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // Nothing is asked for when no item is current, so the kind sent is never None.
    QTreeWidgetItem* selected = currentItem();
    if (!selected)
        return;
    emit contextMenuRequested(event->globalPos(), itemKind(selected));
}
