// A database page: the tabs "Version" and "BaseLine", each holding the repository tree of that kind.
#pragma once
#include "CVersionTreeView.h"
#include "RepositoryXml.h"

#include <QTabWidget>
#include <memory>
#include <string>

class CMyTabCtrl : public QTabWidget {
    Q_OBJECT
public:
    // `index` is the database's position in the database list (0 the default database).
    CMyTabCtrl(int index, const QString& name, const std::string& folder, QWidget* parent = nullptr);

    int databaseIndex() const { return m_index; }
    const QString& databaseName() const { return m_name; }
    const std::string& databasePath() const { return m_folder; }

    CVersionTreeView* versionTree() const { return m_versionTree; }
    CVersionTreeView* baselineTree() const { return m_baselineTree; }
    CVersionTreeView* tree(RepositoryKind kind) const;
    // The kind of the current tab and the tree it shows.
    RepositoryKind currentKind() const;
    CVersionTreeView* currentTree() const { return tree(currentKind()); }

    // Shows these trees from now on.
    void setTreeModels(std::shared_ptr<RepositoryTree> version, std::shared_ptr<RepositoryTree> baseline);
    void setTrees(const std::vector<RepoNode>& version, const std::vector<RepoNode>& baseline);
    // The page as repository.xml keeps it.
    RepositoryXmlDatabase xmlDatabase() const;

signals:
    void kindChanged(CMyTabCtrl* page, RepositoryKind kind);
    void repositorySelectionChanged(CMyTabCtrl* page, CVersionTreeView* tree, QTreeWidgetItem* current,
                                    QTreeWidgetItem* previous);
    void treeFocusEntered(CMyTabCtrl* page, CVersionTreeView* tree);
    void treeContextMenuRequested(CMyTabCtrl* page, CVersionTreeView* tree, const QPoint& globalPos,
                                  CVersionTreeView::ItemKind kind);

private:
    void connectTree(CVersionTreeView* tree);

    int m_index;
    QString m_name;
    std::string m_folder;
    CVersionTreeView* m_versionTree = nullptr;    // owned through Qt parents
    CVersionTreeView* m_baselineTree = nullptr;
};
