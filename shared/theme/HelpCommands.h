// The Help menu's commands: Help Topics, the web page and the About box.
#pragma once
#include <QString>

class HelpCommands {
public:
    // The help file: help.chm in the programs' folder <home>/bin.
    static QString helpFilePath(const QString& home);
    // Opens the help file on the desktop. Returns DesktopOpener::Opened, NoSuchFile when the home
    // is not set or the file is missing (nothing is started), or the opener's failure; the
    // command itself shows no message either way.
    static int showHelpTopics(const QString& home);
    // Opens the maker's web page in the desktop's browser; returns the opener's result.
    static int openWebPage();
    // Runs the About box modally.
    static void showAbout();
};
