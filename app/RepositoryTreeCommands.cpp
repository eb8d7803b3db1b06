// Create, Rename and Delete Repository and the baseline commands on the trees of the current database.
#include "RepositoryTreeCommands.h"

#include "BaselineCommands.h"
#include "CBaseLineFile.h"
#include "CMyTabCtrl.h"
#include "CVersionTreeView.h"
#include "CurrentRepository.h"
#include "DataBasePanel.h"
#include "Prompt.h"

RepositoryTreeCommands::RepositoryTreeCommands(CommandHost host, DataBasePanel& panel, CurrentRepository& current,
                                               QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_panel(panel), m_current(current)
{
}

// `name` is only written when the dialog is accepted.
bool RepositoryTreeCommands::askRepositoryName(CCreateRepository::Mode mode, const std::string& dbFolder,
                                               RepositoryKind kind, QString& name)
{
    CCreateRepository dialog(mode, dbFolder, kind, m_host.parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = dialog.name();
    return true;
}

// An empty caption means the result needs no message, so nothing is shown.
void RepositoryTreeCommands::showRepositoryMessage(const RepositoryMessage& message)
{
    if (message.caption.empty())
        return;
    Prompt::current().message(m_host.parent, QString::fromStdString(message.caption),
                              QString::fromStdString(message.text), Prompt::Icon::Error, Prompt::Buttons::Ok);
}

// The repository is created on disk first. The tree and repository.xml only change after that
// succeeds, so a failure leaves both as they were.
void RepositoryTreeCommands::createRepository()
{
    CMyTabCtrl* page = m_panel.currentPage();
    if (!page)
        return;
    // The kind of the tab that is shown decides which kind of repository is created.
    CVersionTreeView* tree = page->currentTree();
    const RepositoryKind kind = tree->kind();
    QString name;
    if (!askRepositoryName(CCreateRepository::Mode::Create, page->databasePath(), kind, name))
        return;
    const RepositoryResult result = RepositoryCommands::create(page->databasePath(), kind, name.toStdString());
    if (result != RepositoryResult::Ok) {
        showRepositoryMessage(repository_message(result, name.toStdString()));
        return;
    }
    // The new repository goes below the selected one (the root when none); the open one stays.
    tree->treeModel().add(tree->idOf(tree->currentItem()), name.toStdString());
    // The file is saved before the states are recomputed, so the command rules see the new tree.
    m_panel.saveRepositoryTrees();
    m_host.statesChanged();
    // A new baseline's pre-defined list is filled at once.
    if (kind == RepositoryKind::Baseline)
        runBaselineFileList(page->databasePath(), name.toStdString());
}

std::optional<RepositoryTreeCommands::SelectedRepository> RepositoryTreeCommands::changeableRepository(bool renaming)
{
    CMyTabCtrl* page = m_panel.currentPage();
    if (!page)
        return std::nullopt;
    CVersionTreeView* tree = page->currentTree();
    QTreeWidgetItem* selected = tree->currentItem();
    if (!selected)
        return std::nullopt;
    std::string name = CVersionTreeView::nameOf(selected);
    // The core is told whether the item is a root and whether the page is the default database
    // (index 0). It decides from these whether the change is allowed.
    const RepositoryResult allowed = RepositoryCommands::checkChangeable(
        page->databasePath(), tree->kind(), name, tree->isRoot(selected), page->databaseIndex() == 0);
    if (allowed != RepositoryResult::Ok) {
        showRepositoryMessage(repository_message(allowed, name, renaming));
        return std::nullopt;
    }
    return SelectedRepository{page, tree, selected, std::move(name)};
}

// Order: the name is checked against the tree, the open repository is closed, the store is renamed
// on disk, then the tree item is renamed, reopened and saved.
void RepositoryTreeCommands::renameRepository()
{
    const std::optional<SelectedRepository> target = changeableRepository(true);
    if (!target)
        return;
    CMyTabCtrl* page = target->page;
    CVersionTreeView* tree = target->tree;
    QTreeWidgetItem* selected = target->item;
    const RepositoryKind kind = tree->kind();
    const std::string& folder = page->databasePath();
    const std::string& oldName = target->name;
    QString newName;
    if (!askRepositoryName(CCreateRepository::Mode::Rename, folder, kind, newName))
        return;
    // A name already at the top level of this tree is refused before anything on disk is touched.
    if (tree->hasTopLevelName(newName)) {
        showRepositoryMessage(repository_message(RepositoryResult::AlreadyExists, newName.toStdString(), true));
        return;
    }

    // The open repository is closed and the views are reset whether or not it is the one being
    // renamed.
    m_current.close();
    m_current.resetViews();
    const RepositoryResult result = RepositoryCommands::rename(folder, kind, oldName, newName.toStdString());
    if (result != RepositoryResult::Ok) {
        // When the rename itself fails or stops halfway, the message names the old repository.
        // Other failures name the new one.
        const bool aboutOld = result == RepositoryResult::RenameFailed || result == RepositoryResult::RenameIncomplete;
        showRepositoryMessage(repository_message(result, aboutOld ? oldName : newName.toStdString(), true));
        // States are recomputed because the repository was closed above, even though nothing was
        // renamed.
        m_host.statesChanged();
        return;
    }
    tree->treeModel().rename(tree->idOf(selected), newName.toStdString());
    m_current.load(page, tree, selected);   // decides the command states as well
    m_panel.saveRepositoryTrees();
}

// The repository is cleared as current both before and after the item is removed from the tree.
// The store is removed last. The tree is saved even when removing the store fails.
void RepositoryTreeCommands::deleteRepository()
{
    const std::optional<SelectedRepository> target = changeableRepository(false);
    if (!target)
        return;
    CVersionTreeView* tree = target->tree;
    QTreeWidgetItem* selected = target->item;
    const RepositoryKind kind = tree->kind();
    const std::string& folder = target->page->databasePath();
    const std::string& name = target->name;
    const RepositoryMessage question = delete_repository_question(name);
    if (!Prompt::confirm(m_host.parent, QString::fromStdString(question.caption),
                         QString::fromStdString(question.text)))
        return;

    // Clearing first keeps the open repository from pointing at a store that is about to vanish.
    if (m_current.is(folder, kind, name))
        m_current.clear();
    // Removing the selected item moves the selection, which opens the neighbouring repository.
    tree->treeModel().remove(tree->idOf(selected));
    // The neighbour may be another item of the same name, whose store is the one going away.
    if (m_current.is(folder, kind, name))
        m_current.clear();
    const RepositoryResult result = RepositoryCommands::remove(folder, kind, name);
    if (result != RepositoryResult::Ok)
        showRepositoryMessage(repository_message(result, name));
    m_panel.saveRepositoryTrees();
    m_host.statesChanged();
}

void RepositoryTreeCommands::editFileList()
{
    CMyTabCtrl* page = m_panel.currentPage();
    QTreeWidgetItem* item = BaselineCommands::selectedBaseline(page);
    if (!item)
        return;
    runBaselineFileList(page->databasePath(), CVersionTreeView::nameOf(item));
}

// The dialog is modal and lives on the stack, so the connection ends with it. The lambda holds its
// own copies of `folder` and `name`.
void RepositoryTreeCommands::runBaselineFileList(const std::string& folder, const std::string& name)
{
    CBaseLineFile dialog(folder, name, m_host.parent);
    connect(&dialog, &CBaseLineFile::versionDeleted, this,
            [this, folder, name] { m_current.baselineVersionDeleted(folder, name); });
    dialog.exec();
    // States are recomputed after the dialog closes, because it may have changed the baseline's
    // versions.
    m_host.statesChanged();
}

void RepositoryTreeCommands::setBaselineLock(bool lock)
{
    CMyTabCtrl* page = m_panel.currentPage();
    QTreeWidgetItem* item = BaselineCommands::selectedBaseline(page);
    if (!item)
        return;
    // The lock is set on the page's baseline tree, not on the tree that is shown.
    BaselineCommands::setLocked(m_host.parent, page->baselineTree(), item, lock);
    m_host.statesChanged();
}
