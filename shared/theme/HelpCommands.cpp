// The Help menu's commands.
#include "HelpCommands.h"

#include "CNAboutDlg.h"
#include "DesktopOpener.h"

#include <QDir>
#include <QFileInfo>

QString HelpCommands::helpFilePath(const QString& home)
{
    if (home.isEmpty())
        return QString();
    return QFileInfo(QDir(home).filePath(QStringLiteral("bin/help.chm"))).absoluteFilePath();
}

int HelpCommands::showHelpTopics(const QString& home)
{
    const QString path = helpFilePath(home);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return DesktopOpener::NoSuchFile;
    return DesktopOpener::open(path);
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
