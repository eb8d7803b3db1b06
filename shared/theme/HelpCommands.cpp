// The Help menu's commands.
#include "HelpCommands.h"

#include "CNAboutDlg.h"
#include "DesktopOpener.h"
#include "Prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

QString HelpCommands::helpFilePath(const QString& home)
{
    // An empty home would resolve against the current folder, so it yields an empty path, which
    // showHelpTopics turns into NoSuchFile.
    if (home.isEmpty())
        return QString();
    return QFileInfo(QDir(home).filePath(QStringLiteral("bin/help.chm"))).absoluteFilePath();
}

int HelpCommands::showHelpTopics(const QString& home, QWidget* parent)
{
    const QString path = helpFilePath(home);
    // isFile also refuses a folder that bears the help file's name.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return DesktopOpener::NoSuchFile;
    // The opener may end after the window that asked is gone.
    const QPointer<QWidget> owner(parent);
    return DesktopOpener::open(path, [owner, path](const QString& cause) {
        // Once the window is closed, owner.data() is null and the box opens without a parent
        // rather than over a deleted widget.
        Prompt::error(owner.data(), openFailedMessage(path, cause));
    });
}

QString HelpCommands::openFailedMessage(const QString& path, const QString& cause)
{
    return QStringLiteral("The help file %1 cannot be opened: %2!").arg(path, cause);
}

int HelpCommands::openWebPage()
{
    return DesktopOpener::open(CNAboutDlg::webAddress());
}

void HelpCommands::showAbout()
{
    CNAboutDlg dialog;
    dialog.exec();
}
