// The baseline commands' steps that touch the trees.
#include "BaselineCommands.h"

#include "CMyTabCtrl.h"
#include "CVersionTreeView.h"
#include "Prompt.h"

// The tree's current item is used. The root is refused, so a non-null result is always a baseline
// item.
QTreeWidgetItem* BaselineCommands::selectedBaseline(const CMyTabCtrl* page)
{
    if (!page)
        return nullptr;
    CVersionTreeView* tree = page->baselineTree();
    QTreeWidgetItem* item = tree->currentItem();
    return item && !tree->isRoot(item) ? item : nullptr;
}

BaselineLockResult BaselineCommands::setLocked(QWidget* parent, CVersionTreeView* tree, QTreeWidgetItem* item, bool lock)
{
    BaselineLockResult result;
    if (!tree || !item || tree->isRoot(item))
        return result;
    const std::string name = CVersionTreeView::nameOf(item);
    result = set_baseline_lock(tree->databaseFolder(), name, lock);
    // This runs whether or not the lock call failed, so the image follows the lock file's actual
    // state before any error box appears.
    tree->refreshLock(item);
    if (result.error != 0)
        Prompt::error(parent, QString::fromStdString(baseline_lock_message(name, lock)));
    return result;
}
