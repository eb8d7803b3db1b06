// Start folders of the save and open dialogs, remembered per dialog.
#include "FileDialogs.h"

#include "Prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace {
// Only the GUI thread shows dialogs, so the folders need no lock.
QHash<QString, QString>& lastFolders()
{
    // Built on first use and kept until the program exits. Keys are the caller's dialog names and
    // values are absolute folder paths.
    static QHash<QString, QString> folders;
    return folders;
}

// A remembered folder that has since been deleted or renamed fails this test, so startFolder moves
// on to its next choice.
bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}
}  // namespace

QString FileDialogs::startFolder(const QString& dialog)
{
    // value() gives an empty string for a dialog never remembered, and isFolder rejects it.
    const QString last = lastFolders().value(dialog);
    if (isFolder(last))
        return last;
    // writableLocation may give an empty string when no documents folder is known, and the home
    // folder is then used.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (isFolder(documents))
        return documents;
    return QDir::homePath();
}

void FileDialogs::remember(const QString& dialog, const QString& chosenPath)
{
    // A cancelled dialog returns an empty path, so cancelling keeps the folder already stored.
    // absolutePath drops the file name: /home/u/docs/a.txt stores /home/u/docs.
    if (!chosenPath.isEmpty())
        lastFolders().insert(dialog, QFileInfo(chosenPath).absolutePath());
}

void FileDialogs::forgetAll()
{
    lastFolders().clear();
}

// Only the last part of `name` is joined to the start folder. With start folder /home/u/Documents
// and name sub/report.txt, the dialog is offered /home/u/Documents/report.txt.
QString FileDialogs::saveFile(QWidget* parent, const QString& dialog, const QString& caption, const QString& name,
                              const QString& filter)
{
    // A relative name would be taken from the working folder, which holds the programs.
    const QString offered = QDir(startFolder(dialog)).filePath(QFileInfo(name).fileName());
    const QString chosen = Prompt::current().saveFile(parent, caption, offered, filter);
    // Runs after the prompt returns, so the folder of the chosen file is stored, not the folder
    // the dialog started in.
    remember(dialog, chosen);
    return chosen;
}

QString FileDialogs::openFile(QWidget* parent, const QString& dialog, const QString& caption, const QString& filter)
{
    const QString chosen = Prompt::current().openFile(parent, caption, startFolder(dialog), filter);
    remember(dialog, chosen);
    return chosen;
}

QStringList FileDialogs::openFiles(QWidget* parent, const QString& dialog, const QString& caption,
                                   const QString& filter)
{
    const QStringList chosen = Prompt::current().openFiles(parent, caption, startFolder(dialog), filter);
    // Only the first file's folder is stored. An empty list, as after a cancel, leaves the stored
    // folder as it was.
    if (!chosen.isEmpty())
        remember(dialog, chosen.front());
    return chosen;
}
