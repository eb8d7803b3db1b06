// Tests of the repository trees and the database page.
#include "CMyTabCtrl.h"
#include "CVersionTreeView.h"

#include "BaselineFiles.h"
#include "PopupMenuIds.h"
#include "RepositoryName.h"
#include "TempDir.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Builds a name and its children; the tests compare whole RepoNode vectors, including nesting,
// with EXPECT_EQ.
RepoNode node(std::string name, std::vector<RepoNode> children = {})
{
    return RepoNode{std::move(name), std::move(children)};
}

// Searches all levels for exact text and skips the root, so a repository that shares the root's
// text is found instead of the root.
QTreeWidgetItem* find(CVersionTreeView& tree, const QString& name)
{
    const QList<QTreeWidgetItem*> items = tree.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    for (QTreeWidgetItem* item : items) {
        if (!tree.isRoot(item))
            return item;
    }
    return nullptr;
}

}  // namespace

TEST(RepositoryTree, RootIsKnownByIdentityNotByItsText)
{
    CVersionTreeView tree(RepositoryKind::Version);
    // The flag marks this as the default database, which affects how "default" is classified.
    tree.setDatabase("/nowhere", true);
    tree.setRepositories({node("Repository"), node("default")});
    QTreeWidgetItem* named = find(tree, "Repository");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(tree.rootItem()->text(0), "Repository");
    EXPECT_TRUE(tree.isRoot(tree.rootItem()));
    EXPECT_FALSE(tree.isRoot(named));
    // itemKind tells the root from the repository named "Repository" by item identity, and a null
    // item gives None.
    EXPECT_EQ(tree.itemKind(tree.rootItem()), CVersionTreeView::ItemKind::Root);
    EXPECT_EQ(tree.itemKind(named), CVersionTreeView::ItemKind::Repository);
    EXPECT_EQ(tree.itemKind(nullptr), CVersionTreeView::ItemKind::None);

    // The repository named like the root can be removed; the root cannot.
    EXPECT_FALSE(tree.removeRepository(tree.rootItem()));
    EXPECT_TRUE(tree.removeRepository(named));
    EXPECT_EQ(tree.repositories(), std::vector<RepoNode>{node("default")});

    // Selecting it counts as selecting a repository, not the root.
    QTreeWidgetItem* again = tree.addRepository(nullptr, "Repository");
    tree.setCurrentItem(again);
    EXPECT_EQ(tree.lastSelectedRepository(), again);
    // With the root selected, selectedName gives the root's text, but lastSelectedRepository keeps
    // the last repository selected.
    tree.setCurrentItem(tree.rootItem());
    EXPECT_EQ(tree.selectedName(), "Repository");
    EXPECT_EQ(tree.lastSelectedRepository(), again);
}

TEST(RepositoryTree, MenuOfTheSelectedItem)
{
    const struct {
        CVersionTreeView::ItemKind kind;
        RepositoryKind tree;
        int menu;
    } cases[] = {
        {CVersionTreeView::ItemKind::Root, RepositoryKind::Version, popup_menu::RepositoryRoot},
        {CVersionTreeView::ItemKind::Root, RepositoryKind::Baseline, popup_menu::RepositoryRoot},
        {CVersionTreeView::ItemKind::DefaultRepository, RepositoryKind::Version, popup_menu::DefaultVersionRepository},
        {CVersionTreeView::ItemKind::DefaultRepository, RepositoryKind::Baseline, popup_menu::DefaultBaseline},
        {CVersionTreeView::ItemKind::Repository, RepositoryKind::Version, popup_menu::VersionRepository},
        {CVersionTreeView::ItemKind::Repository, RepositoryKind::Baseline, popup_menu::Baseline},
        {CVersionTreeView::ItemKind::None, RepositoryKind::Version, 0},
    };
    // menuId is a pure mapping: the root gets one menu in both trees, the default and ordinary
    // repositories get a menu per tree kind, and None gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(CVersionTreeView::menuId(c.kind, c.tree), c.menu);

    // "default" is special only in the default database.
    CVersionTreeView other(RepositoryKind::Baseline);
    // Not the default database, so the repository named "default" is an ordinary Repository.
    other.setDatabase("/nowhere", false);
    other.setRepositories({node("default")});
    EXPECT_EQ(other.itemKind(find(other, "default")), CVersionTreeView::ItemKind::Repository);
}

TEST(RepositoryTree, RepositoriesRoundTripAndDeleteMovesChildrenUp)
{
    CVersionTreeView tree(RepositoryKind::Version);
    const std::vector<RepoNode> nodes{node("a", {node("b", {node("c")}), node("b2")}), node("d")};
    tree.setRepositories(nodes);
    EXPECT_EQ(tree.repositories(), nodes);

    // Removal splices the children into the removed node's place, in order: removing a from
    // [a[b[c], b2], d] gives [b[c], b2, d].
    ASSERT_TRUE(tree.removeRepository(find(tree, "a")));
    EXPECT_EQ(tree.repositories(), (std::vector<RepoNode>{node("b", {node("c")}), node("b2"), node("d")}));
    ASSERT_TRUE(tree.removeRepository(find(tree, "b")));
    EXPECT_EQ(tree.repositories(), (std::vector<RepoNode>{node("c"), node("b2"), node("d")}));

    QTreeWidgetItem* nested = tree.addRepository(find(tree, "d"), "e");
    EXPECT_EQ(nested->parent(), find(tree, "d"));
    // hasTopLevelName ignores case unless told otherwise and looks only at top-level names, so "e"
    // under d is not found.
    EXPECT_TRUE(tree.hasTopLevelName("D"));
    EXPECT_FALSE(tree.hasTopLevelName("D", Qt::CaseSensitive));
    EXPECT_FALSE(tree.hasTopLevelName("e"));
}

TEST(RepositoryTree, TheViewShowsItsTreeAndFollowsEveryChangeMadeThere)
{
    auto model = std::make_shared<RepositoryTree>();
    model->assign({node("a", {node("b")}), node("c")});
    const RepositoryTree::Id a = model->children(RepositoryTree::kRoot).at(0);
    const RepositoryTree::Id b = model->children(a).at(0);
    const RepositoryTree::Id c = model->children(RepositoryTree::kRoot).at(1);
    CVersionTreeView tree(RepositoryKind::Version);
    tree.setRepositories({node("own")});
    // Attaching the shared model replaces the view's own items, so "own" is gone and the root
    // shows the model's two top-level nodes.
    tree.setTreeModel(model);
    ASSERT_EQ(tree.rootItem()->childCount(), 2);
    EXPECT_EQ(find(tree, "own"), nullptr);
    EXPECT_EQ(tree.itemOf(b)->parent(), tree.itemOf(a));
    EXPECT_EQ(tree.idOf(find(tree, "c")), c);
    // The root item maps to RepositoryTree::kRoot, just as other items map to their node ids.
    EXPECT_EQ(tree.idOf(tree.rootItem()), RepositoryTree::kRoot);

    // A second view of the same tree follows it as well, and its end leaves the first one working.
    auto other = std::make_unique<CVersionTreeView>(RepositoryKind::Version);
    // Both views now follow the same model, so one add must show up in each.
    other->setTreeModel(model);
    const RepositoryTree::Id d = model->add(a, "d");
    EXPECT_EQ(tree.itemOf(d)->parent(), tree.itemOf(a));
    // The new node is placed after its sibling b, at index 1, and its parent is expanded so it can
    // be seen.
    EXPECT_EQ(tree.itemOf(a)->indexOfChild(tree.itemOf(d)), 1);
    EXPECT_TRUE(tree.itemOf(a)->isExpanded());
    EXPECT_NE(other->itemOf(d), nullptr);
    // Destroying the second view must leave the first one receiving later model changes.
    other.reset();

    // A name that is not UTF-8 is shown readably and still names its own store.
    ASSERT_TRUE(model->rename(c, "caf\xe9"));
    // nameOf keeps the raw bytes that name the store, while the item's text is the display form
    // made for showing.
    EXPECT_EQ(CVersionTreeView::nameOf(tree.itemOf(c)), "caf\xe9");
    EXPECT_EQ(tree.itemOf(c)->text(0), repository_display_name("caf\xe9"));

    // Removing the selected repository in the tree moves its children up, and the selection
    // with them, which the view reports.
    tree.setCurrentItem(tree.itemOf(a));
    QSignalSpy moved(&tree, &CVersionTreeView::repositorySelectionChanged);
    ASSERT_TRUE(model->remove(a));
    EXPECT_EQ(tree.itemOf(a), nullptr);
    EXPECT_EQ(tree.itemOf(b)->parent(), tree.rootItem());
    // b and d take a's place under the root, at indexes 0 and 1, ahead of the renamed c.
    EXPECT_EQ(tree.rootItem()->indexOfChild(tree.itemOf(d)), 1);
    ASSERT_GE(moved.count(), 1);
    EXPECT_EQ(moved.last().at(0).value<QTreeWidgetItem*>(), tree.currentItem());
    EXPECT_EQ(tree.repositories(), (std::vector<RepoNode>{node("b"), node("d"), node("caf\xe9")}));
}

TEST(RepositoryTree, DeletingTheSelectedItemReportsTheNewSelection)
{
    CVersionTreeView tree(RepositoryKind::Version);
    tree.setRepositories({node("a"), node("b")});
    QTreeWidgetItem* a = find(tree, "a");
    tree.setCurrentItem(a);
    QSignalSpy moved(&tree, &CVersionTreeView::repositorySelectionChanged);
    ASSERT_TRUE(tree.removeRepository(a));
    ASSERT_GE(moved.count(), 1);
    // The last reported item is the tree's new current item.
    QTreeWidgetItem* now = moved.last().at(0).value<QTreeWidgetItem*>();
    EXPECT_EQ(now, tree.currentItem());
    // lastSelectedRepository no longer names the removed item.
    EXPECT_NE(tree.lastSelectedRepository(), a);
}

TEST(RepositoryTree, ImagesShowLockThenOpenThenClosed)
{
    TempDir db;
    // The baseline folder has to exist before LockBaseline runs, and each call returns 0 on
    // success.
    ASSERT_EQ(mkdir(db.file("baseline").c_str(), 0755), 0);
    ASSERT_EQ(LockBaseline(db.path(), "frozen"), 0);

    CVersionTreeView tree(RepositoryKind::Baseline);
    tree.setDatabase(db.path(), false);
    tree.setRepositories({node("frozen"), node("open"), node("other")});
    QTreeWidgetItem* frozen = find(tree, "frozen");
    QTreeWidgetItem* open = find(tree, "open");
    QTreeWidgetItem* other = find(tree, "other");
    // A lock is read from the database folder and outranks every other image; an item that is
    // neither locked nor open shows Closed.
    EXPECT_EQ(tree.imageOf(frozen), CVersionTreeView::Image::Locked);
    EXPECT_EQ(tree.imageOf(open), CVersionTreeView::Image::Closed);

    // Only one item is open at a time: opening another turns the previous one back to Closed.
    tree.setOpenItem(open);
    EXPECT_EQ(tree.imageOf(open), CVersionTreeView::Image::Open);
    tree.setOpenItem(other);
    EXPECT_EQ(tree.imageOf(open), CVersionTreeView::Image::Closed);
    EXPECT_EQ(tree.imageOf(other), CVersionTreeView::Image::Open);
    tree.setOpenItem(frozen);
    // Opening a locked item still shows its lock, and the previously open item reverts.
    EXPECT_EQ(tree.imageOf(frozen), CVersionTreeView::Image::Locked);
    EXPECT_EQ(tree.imageOf(other), CVersionTreeView::Image::Closed);
    tree.setOpenItem(tree.rootItem());
    // The root cannot be the open item, so trying to open it leaves none open.
    EXPECT_EQ(tree.openItem(), nullptr);

    ASSERT_EQ(UnlockBaseline(db.path(), "frozen"), 0);
    // The lock is reread only when asked; since nothing is open now, the unlocked item shows
    // Closed.
    tree.refreshLock(frozen);
    EXPECT_EQ(tree.imageOf(frozen), CVersionTreeView::Image::Closed);

    // A Version tree never shows a lock, whatever lies in the baseline folder.
    CVersionTreeView version(RepositoryKind::Version);
    ASSERT_EQ(LockBaseline(db.path(), "frozen"), 0);
    version.setDatabase(db.path(), false);
    version.setRepositories({node("frozen")});
    EXPECT_EQ(version.imageOf(find(version, "frozen")), CVersionTreeView::Image::Closed);
}

TEST(RepositoryPage, TabsTreesAndWhatIsWritten)
{
    // The page starts with two tabs, the Version tree current.
    CMyTabCtrl page(1, "Projects", "/data/projects");
    EXPECT_EQ(page.count(), 2);
    EXPECT_EQ(page.tabText(0), "Version");
    EXPECT_EQ(page.tabText(1), "BaseLine");
    EXPECT_EQ(page.currentKind(), RepositoryKind::Version);
    EXPECT_EQ(page.currentTree(), page.versionTree());

    QSignalSpy kinds(&page, &CMyTabCtrl::kindChanged);
    page.setCurrentIndex(1);
    // Switching tabs emits kindChanged exactly once.
    ASSERT_EQ(kinds.count(), 1);
    EXPECT_EQ(page.currentKind(), RepositoryKind::Baseline);
    EXPECT_EQ(page.currentTree(), page.baselineTree());

    page.setTrees({node("v", {node("w")})}, {node("b")});
    // The written database carries the page's name and both trees exactly as set, version first.
    const RepositoryXmlDatabase db = page.xmlDatabase();
    EXPECT_EQ(db.name, "Projects");
    EXPECT_EQ(db.version, (std::vector<RepoNode>{node("v", {node("w")})}));
    EXPECT_EQ(db.baseline, std::vector<RepoNode>{node("b")});

    QSignalSpy selections(&page, &CMyTabCtrl::repositorySelectionChanged);
    // topLevelItem(0) is the root item, so child(0) is the repository "b".
    page.baselineTree()->setCurrentItem(page.baselineTree()->topLevelItem(0)->child(0));
    ASSERT_EQ(selections.count(), 1);
    // The second argument names the tree in which the selection changed.
    EXPECT_EQ(selections.at(0).at(1).value<CVersionTreeView*>(), page.baselineTree());
}

TEST(RepositoryTree, FocusAloneSelectsNothing)
{
    CVersionTreeView tree(RepositoryKind::Version);
    tree.setRepositories({node("a")});
    QSignalSpy focus(&tree, &CVersionTreeView::focusEntered);
    QSignalSpy selection(&tree, &CVersionTreeView::repositorySelectionChanged);
    tree.show();
    tree.activateWindow();
    // The window must be active for setFocus to really deliver focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tree));
    tree.setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(tree.hasFocus());
    EXPECT_GE(focus.count(), 1);
    // Focus alone emits focusEntered, but no selection change, no current item and no last
    // repository.
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(tree.currentItem(), nullptr);
    EXPECT_EQ(tree.lastSelectedRepository(), nullptr);
}
