// A repository tree of one database page: the root item "Repository" and the repositories below it.
#pragma once
#include "RepoNode.h"
#include "Repositories.h"

#include <QTreeWidget>
#include <string>
#include <vector>

class CVersionTreeView : public QTreeWidget {
    Q_OBJECT
public:
    // What the popup menu is chosen by: the selected item.
    enum class ItemKind { None, Root, DefaultRepository, Repository };
    Q_ENUM(ItemKind)

    static constexpr const char* kRootText = "Repository";

    explicit CVersionTreeView(RepositoryKind kind, QWidget* parent = nullptr);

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

    // Replaces every repository item by the given trees; the root stays.
    void setRepositories(const std::vector<RepoNode>& repositories);
    // The repositories below the root, in tree order, for repository.xml.
    std::vector<RepoNode> repositories() const;

    // Adds a repository as the last child of `parent` (the root when null); not selected.
    QTreeWidgetItem* addRepository(QTreeWidgetItem* parent, const QString& name);
    // Removes a repository item. Its child repositories take its place under its parent, since
    // their stores stay on disk. Returns false for the root or an item of another tree.
    bool removeRepository(QTreeWidgetItem* item);
    void renameRepository(QTreeWidgetItem* item, const QString& name);
    // Whether a top-level repository carries the name.
    bool hasTopLevelName(const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    // The repository's name as the bytes of its store files: an item keeps them apart from the
    // text it shows, so a name that is not UTF-8 still names its own files.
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
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void updateImage(QTreeWidgetItem* item);
    QTreeWidgetItem* makeItem(const std::string& name, QTreeWidgetItem* parent);
    static void setName(QTreeWidgetItem* item, const std::string& name);
    bool contains(const QTreeWidgetItem* item) const;

    RepositoryKind m_kind;
    std::string m_folder;
    bool m_defaultDatabase = false;
    QTreeWidgetItem* m_root = nullptr;           // owned by the tree widget
    QTreeWidgetItem* m_open = nullptr;
    QTreeWidgetItem* m_lastSelected = nullptr;
    bool m_focusing = false;
    bool m_autoCurrent = false;
};
