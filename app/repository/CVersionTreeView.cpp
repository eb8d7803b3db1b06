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

constexpr int kLockedRole = Qt::UserRole + 1;
// The name as the bytes of the store files, which the shown text may not give back.
constexpr int kNameRole = Qt::UserRole + 2;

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

void appendNodes(const QTreeWidgetItem* parent, std::vector<RepoNode>& out)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        const QTreeWidgetItem* child = parent->child(i);
        RepoNode node{CVersionTreeView::nameOf(child), {}};
        appendNodes(child, node.children);
        out.push_back(std::move(node));
    }
}

}  // namespace

CVersionTreeView::CVersionTreeView(RepositoryKind kind, QWidget* parent) : QTreeWidget(parent), m_kind(kind)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    m_root = new QTreeWidgetItem(this, QStringList{QString::fromLatin1(kRootText)});
    m_root->setIcon(0, iconFor(Image::Closed));
    m_root->setExpanded(true);
    connect(this, &QTreeWidget::currentItemChanged, this, &CVersionTreeView::onCurrentItemChanged);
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
    // Removing a selected item moves the selection to the root once, rather than through each item.
    if (currentItem() && !isRoot(currentItem()))
        setCurrentItem(m_root);
    m_open = nullptr;
    m_lastSelected = nullptr;
    qDeleteAll(m_root->takeChildren());
    struct Pending {
        const std::vector<RepoNode>* nodes;
        QTreeWidgetItem* parent;
    };
    std::vector<Pending> pending{{&repositories, m_root}};
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        for (const RepoNode& node : *next.nodes) {
            QTreeWidgetItem* item = makeItem(node.name, next.parent);
            if (!node.children.empty())
                pending.push_back({&node.children, item});
        }
    }
    m_root->setExpanded(true);
}

std::vector<RepoNode> CVersionTreeView::repositories() const
{
    std::vector<RepoNode> nodes;
    appendNodes(m_root, nodes);
    return nodes;
}

void CVersionTreeView::setName(QTreeWidgetItem* item, const std::string& name)
{
    item->setText(0, repository_display_name(name));
    item->setData(0, kNameRole, QByteArray::fromStdString(name));
}

QTreeWidgetItem* CVersionTreeView::makeItem(const std::string& name, QTreeWidgetItem* parent)
{
    auto* item = new QTreeWidgetItem(parent);
    setName(item, name);
    refreshLock(item);
    return item;
}

QTreeWidgetItem* CVersionTreeView::addRepository(QTreeWidgetItem* parent, const QString& name)
{
    if (!parent || !contains(parent))
        parent = m_root;
    QTreeWidgetItem* item = makeItem(name.toStdString(), parent);
    parent->setExpanded(true);
    return item;
}

bool CVersionTreeView::contains(const QTreeWidgetItem* item) const
{
    for (const QTreeWidgetItem* it = item; it; it = it->parent()) {
        if (it == m_root)
            return true;
    }
    return false;
}

bool CVersionTreeView::removeRepository(QTreeWidgetItem* item)
{
    if (!item || isRoot(item) || !contains(item))
        return false;
    QTreeWidgetItem* parent = item->parent();
    const int index = parent->indexOfChild(item);
    const bool wasExpanded = item->isExpanded();
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    parent->insertChildren(index + 1, children);
    if (wasExpanded)
        parent->setExpanded(true);
    if (m_open == item)
        m_open = nullptr;
    if (m_lastSelected == item)
        m_lastSelected = nullptr;
    // Taking the selected item moves the selection, which is reported like any other move.
    delete parent->takeChild(parent->indexOfChild(item));
    return true;
}

void CVersionTreeView::renameRepository(QTreeWidgetItem* item, const QString& name)
{
    if (!item || isRoot(item) || !contains(item))
        return;
    setName(item, name.toStdString());
    refreshLock(item);
}

bool CVersionTreeView::hasTopLevelName(const QString& name, Qt::CaseSensitivity cs) const
{
    for (int i = 0; i < m_root->childCount(); ++i) {
        if (m_root->child(i)->text(0).compare(name, cs) == 0)
            return true;
    }
    return false;
}

std::string CVersionTreeView::nameOf(const QTreeWidgetItem* item)
{
    if (!item)
        return {};
    const QVariant bytes = item->data(0, kNameRole);
    return bytes.isValid() ? bytes.toByteArray().toStdString() : item->text(0).toStdString();
}

QString CVersionTreeView::selectedName() const
{
    return m_lastSelected ? m_lastSelected->text(0) : QString();
}

void CVersionTreeView::setOpenItem(QTreeWidgetItem* item)
{
    QTreeWidgetItem* old = m_open;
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
    if (!isRoot(current))
        m_lastSelected = current;
    emit repositorySelectionChanged(current, previous);
}

void CVersionTreeView::focusInEvent(QFocusEvent* event)
{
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
    QTreeWidgetItem* selected = currentItem();
    if (!selected)
        return;
    emit contextMenuRequested(event->globalPos(), itemKind(selected));
}
