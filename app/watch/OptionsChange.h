// What OK in the Options dialog changes: the two settings, config.ini, the database groups and the current database.
#pragma once
#include "DataBaseGroupState.h"

#include <string>
#include <vector>

// The task-panel theme numbers the dialog offers.
constexpr int ThemeOffice2000 = 0;
constexpr int ThemeWinXP = 2;
constexpr int ThemeWinXPClassic = 6;

// The main window's state when OK is pressed.
struct OptionsState {
    int showDefault = 1;                      // [Global] show_default_database
    int theme = ThemeWinXP;                   // [DataBaseTheme] style
    int currentDb = 0;                        // -1 none
    std::string dataRoot;                     // folder of the current database with a trailing '/'
    std::vector<std::string> locations;       // database folders by index; 0 the default database
    std::vector<DataBaseGroupState> groups;   // one per database
};

// What the dialog holds at OK.
struct OptionsChoice {
    int showDefault = 1;
    int theme = ThemeWinXP;
};

struct OptionsChange {
    bool showChanged = false;
    bool themeChanged = false;
    int showDefault = 1;
    int theme = ThemeWinXP;

    int currentDb = 0;
    std::string dataRoot;
    std::vector<DataBaseGroupState> groups;
    bool clearRepository = false;   // the open repository belongs to a database that is no longer current
    int selectRootsOf = -1;         // the database whose Version and BaseLine roots get selected
    bool collapseRoots = false;     // and are collapsed too
};

OptionsChange decide_options(const OptionsState& state, const OptionsChoice& choice);

// Writes the settings that changed, and only those, to config.ini. 0, or the errno of the first
// write that failed (the others are still tried).
int write_options(const std::string& iniPath, const OptionsChange& change);

// What the user is told when a change of the settings could not be written to config.ini with
// `error`: it holds on screen, but the next start will not have it.
std::string settings_not_kept_text(const std::string& iniPath, int error);
