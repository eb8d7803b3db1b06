// explorer-host's window: a list of files whose right-click menu the registered handlers fill.
#pragma once
#include "InprocLoader.h"

#include <QMainWindow>
#include <string>
#include <vector>

class QListWidget;

class ExplorerWindow : public QMainWindow {
public:
    // `places` are folders (their files are listed) or files; none lists the current folder.
    explicit ExplorerWindow(const std::vector<std::string>& places, QWidget* parent = nullptr);
    ~ExplorerWindow() override;

private:
    void showContextMenu(const QPoint& at);

    QListWidget* m_files;
    InprocLoader m_loader;
};
