// The commands on the repository trees as the main window runs them: Create, Rename and Delete Repository, Edit File List, Lock and UnLock.
#pragma once
#include "CCreateRepository.h"
#include "CommandHost.h"
#include "RepositoryCommands.h"

#include <QObject>
#include <optional>
#include <string>

class CMyTabCtrl;
class CVersionTreeView;
class CurrentRepository;
class DataBasePanel;
class QTreeWidgetItem;

// Each works on the selected item of the current database's tree, asks through the prompt seam
// and the name dialog, then calls the core; repository.xml follows every change of a tree.
class RepositoryTreeCommands : public QObject {
    Q_OBJECT
public:
    RepositoryTreeCommands(CommandHost host, DataBasePanel& panel, CurrentRepository& current,
                           QObject* parent = nullptr);

    void createRepository();
    void renameRepository();
    void deleteRepository();
    void editFileList();
    void setBaselineLock(bool lock);

private:
    // The name dialog of Create and Rename; false when it was cancelled.
    bool askRepositoryName(CCreateRepository::Mode mode, const std::string& dbFolder, RepositoryKind kind,
                           QString& name);
    void showRepositoryMessage(const RepositoryMessage& message);
    // The Edit BaseLine File List dialog, modal, for the baseline `name` of the database folder.
    void runBaselineFileList(const std::string& folder, const std::string& name);
    // The selected repository of the current tree, when Rename (`renaming`) or Delete may change it.
    struct SelectedRepository {
        CMyTabCtrl* page = nullptr;
        CVersionTreeView* tree = nullptr;
        QTreeWidgetItem* item = nullptr;
        std::string name;
    };
    // Null when nothing is selected, or when the repository may not be changed (said in a box).
    std::optional<SelectedRepository> changeableRepository(bool renaming);

    CommandHost m_host;
    DataBasePanel& m_panel;
    CurrentRepository& m_current;
};
