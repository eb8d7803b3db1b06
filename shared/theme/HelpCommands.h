// The Help menu's commands: Help Topics, the web page and the About box.
#pragma once
#include <QString>

class QWidget;

class HelpCommands {
public:
    // The help file: help.chm in the programs' folder <home>/bin.
    static QString helpFilePath(const QString& home);
    // Opens the help file on the desktop. Returns DesktopOpener::Opened, NoSuchFile when the home
    // is not set or the file is missing (nothing is started and nothing is shown), or the
    // opener's failure. A failing opener, at once or when it ends, is shown in an "ERROR!" box
    // over `parent` that names the cause.
    static int showHelpTopics(const QString& home, QWidget* parent = nullptr);
    // The text shown when the help file could not be opened.
    static QString openFailedMessage(const QString& path, const QString& cause);
    // Opens the maker's web page in the desktop's browser; returns the opener's result.
    static int openWebPage();
    // Runs the About box modally.
    static void showAbout();
};
