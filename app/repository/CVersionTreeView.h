// A repository tree of one database page: the root item "Repository" and the repositories below it.
#pragma once
#include "RepoNode.h"
#include "Repositories.h"
#include "RepositoryTree.h"

#include <QTreeWidget>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The view of a RepositoryTree: it builds its items from the tree and follows each change of
// it; the names, the nesting and the order live in the tree alone.
class CVersionTreeView : public QTreeWidget, private RepositoryTree::Observer {
    Q_OBJECT
public:
    // What the popup menu is chosen by: the selected item.
    enum class ItemKind { None, Root, DefaultRepository, Repository };
    Q_ENUM(ItemKind)

    static constexpr const char* kRootText = "Repository";

    // Shows a tree of its own until setTreeModel gives it another.
    explicit CVersionTreeView(RepositoryKind kind, QWidget* parent = nullptr);
    ~CVersionTreeView() override;

    // Shows `tree` from now on (its items are built again; nothing is selected or open).
    void setTreeModel(std::shared_ptr<RepositoryTree> tree);
    RepositoryTree& treeModel() const { return *m_model; }
    // The repository an item shows (kRoot for the root and for an item of no repository), and
    // the item that shows a repository (null when none does).
    RepositoryTree::Id idOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* itemOf(RepositoryTree::Id id) const;

    RepositoryKind kind() const { return m_kind; }
    // The database the tree shows: its folder (where the lock files are looked for) and whether
    // it is the default database (whose "default" repository cannot be renamed or deleted).
    void setDatabase(const std::string& folder, bool defaultDatabase);
    const std::string& databaseFolder() const { return m_folder; }
    bool isDefaultDatabase() const { return m_defaultDatabase; }

    // The root is recognised by identity, never by its text: a repository may be named "Repository".
    QTreeWidgetItem* rootItem() const { return m_root; }
    bool isRoot(const QTreeWidgetItem* item) const { return item && item == m_root; }
    ItemKind itemKind(const QTreeWidgetItem* item) const;
    // The popup menu (a `popup_menu` id) for an item kind on a tab; 0 for none.
    static int menuId(ItemKind itemKind, RepositoryKind treeKind);

    // The changes of the tree, by item: each is made in the tree, and the items follow it.
    // Replaces every repository by the given trees; the root stays.
    void setRepositories(const std::vector<RepoNode>& repositories);
    // The repositories below the root, in tree order.
    std::vector<RepoNode> repositories() const;
    // Adds a repository as the last child of `parent` (the root when null); not selected.
    QTreeWidgetItem* addRepository(QTreeWidgetItem* parent, const QString& name);
    // Removes a repository. Its child repositories take its place under its parent, since
    // their stores stay on disk. Returns false for the root or an item of another tree.
    bool removeRepository(QTreeWidgetItem* item);
    void renameRepository(QTreeWidgetItem* item, const QString& name);
    // Whether a top-level repository carries the name.
    bool hasTopLevelName(const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    // The repository's name as the bytes of its store files, which the text shown may not give
    // back: a name that is not UTF-8 still names its own files.
    static std::string nameOf(const QTreeWidgetItem* item);

    // The repository item selected last (the root never counts); null before any or after it was removed.
    QTreeWidgetItem* lastSelectedRepository() const { return m_lastSelected; }
    QString selectedName() const;

    // Images: a locked baseline shows the lock, the one open repository the open folder, every
    // other item the closed folder.
    void setOpenItem(QTreeWidgetItem* item);
    QTreeWidgetItem* openItem() const { return m_open; }
    bool isLocked(const QTreeWidgetItem* item) const;
    // Looks at the lock file again (after Lock or UnLock, or for every item).
    void refreshLock(QTreeWidgetItem* item);
    void refreshLocks();

    enum class Image { Closed, Open, Locked };
    Image imageOf(const QTreeWidgetItem* item) const;

signals:
    // The selection moved; `current` may be the root. The images are not changed here: the
    // caller opens the repository and then calls setOpenItem.
    void repositorySelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void focusEntered();
    // A popup menu is asked for the selected item at a screen position (never for None).
    void contextMenuRequested(const QPoint& globalPos, CVersionTreeView::ItemKind kind);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void treeReset() override;
    void repositoryAdded(RepositoryTree::Id id) override;
    void repositoryRenamed(RepositoryTree::Id id) override;
    void repositoryRemoved(RepositoryTree::Id id, RepositoryTree::Id parent, std::size_t index) override;

    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void updateImage(QTreeWidgetItem* item);
    QTreeWidgetItem* makeItem(RepositoryTree::Id id, QTreeWidgetItem* parent);
    bool contains(const QTreeWidgetItem* item) const;

    std::shared_ptr<RepositoryTree> m_model;
    std::unordered_map<RepositoryTree::Id, QTreeWidgetItem*> m_items;   // owned by the tree widget
    RepositoryKind m_kind;
    std::string m_folder;
    bool m_defaultDatabase = false;
    QTreeWidgetItem* m_root = nullptr;           // owned by the tree widget
    QTreeWidgetItem* m_open = nullptr;
    QTreeWidgetItem* m_lastSelected = nullptr;
    bool m_focusing = false;
    bool m_autoCurrent = false;
};
