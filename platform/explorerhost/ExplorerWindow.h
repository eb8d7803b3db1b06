// explorer-host's window: a list of files whose right-click menu the registered handlers fill.
#pragma once
#include "InprocLoader.h"

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

class QListWidget;
class QMenu;

class ExplorerWindow : public QMainWindow {
public:
    // `places` are folders (their files are listed) or files; none lists the current folder.
    explicit ExplorerWindow(const std::vector<std::string>& places, QWidget* parent = nullptr);
    ~ExplorerWindow() override;

    QListWidget* fileList() const { return m_files; }
    // The selected files' paths, with the bytes the file system gave them.
    std::vector<std::string> selectedPaths() const;
    // The context menu of the selected files, filled by the registered handlers, which live as
    // long as the menu (which must not outlive the window); null when nothing is selected.
    std::unique_ptr<QMenu> contextMenu();

private:
    void showContextMenu(const QPoint& at);

    QListWidget* m_files;
    InprocLoader m_loader;
};
