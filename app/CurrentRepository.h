// The repository the main window has open: opening one from a tree item, closing it, and keeping the report, memo view and status panes in step with it.
#pragma once
#include "CommandHost.h"
#include "FindState.h"
#include "OpenRepository.h"

#include <QString>
#include <memory>
#include <string>

class CMyTabCtrl;
class CVersionTreeView;
class QTreeWidgetItem;

class CurrentRepository {
public:
    // `host.repository` is not used: this class is what it answers from.
    explicit CurrentRepository(CommandHost host);
    ~CurrentRepository();

    // The find states a newly opened repository starts afresh in.
    void setFindStates(FindStates* states) { m_findStates = states; }

    // Closed when `isOpen()` is false.
    const OpenRepository& open() const { return m_open; }
    // The open repository, or null when none is.
    OpenRepository* repository() { return m_open.store ? &m_open : nullptr; }
    // The database of the open repository; -1 when none is open.
    int dataBaseIndex() const { return m_open.store ? m_open.dbIndex : -1; }
    bool is(const std::string& dbFolder, RepositoryKind kind, const std::string& name) const;

    // Opens what a tree item names: a repository, or nothing (the views emptied) for the root or no item.
    void showItem(CMyTabCtrl* page, CVersionTreeView* tree, QTreeWidgetItem* item);
    // Opens the repository of `item`; a failure is said in a box and leaves nothing open.
    bool load(CMyTabCtrl* page, CVersionTreeView* tree, QTreeWidgetItem* item);
    // Closes the store; the views stay as they are.
    void close();
    // Empties the report, the memo view and the status panes.
    void resetViews();
    // Closes the repository and empties the views; the current database and the trees stay.
    void clear();
    // A version left a baseline's store through its file list; the report follows when it shows that store.
    // `baseline` is the name as the bytes of its store files.
    void baselineVersionDeleted(const std::string& dbFolder, const std::string& baseline);

private:
    CommandHost m_host;
    FindStates* m_findStates = nullptr;
    // The open repository with the store it owns.
    OpenRepository m_open;
    CVersionTreeView* m_openTree = nullptr;   // the tree whose item shows the open repository
};
