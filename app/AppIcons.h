// The program's pictures, drawn at run time: program icon, toolbar buttons and tree images.
#pragma once
#include <QIcon>
#include <vector>

class QStyle;

namespace AppIcons {
// The icon of the main window and the tray.
QIcon programIcon();
// The toolbar picture of a command; a null icon for commands that have none.
QIcon commandIcon(int commandId);
// The 16 by 16 images of the repository trees, in index order: closed folder, locked
// baseline, open folder.
std::vector<QIcon> repositoryImages(const QStyle* style);
}  // namespace AppIcons
