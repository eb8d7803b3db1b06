// The commands of the main program with their captions, and the layout of its menus and toolbar.
#pragma once
#include <string>
#include <vector>

struct CommandInfo {
    int id = 0;
    std::string text;      // caption in menus, with its '&' mnemonic
    std::string tip;       // text shown for the command on the toolbar and in tips
    bool checkable = false;
    std::string popupText; // caption in the popup menus of the trees and the report; empty: `text`
};

// Every command, each id once.
const std::vector<CommandInfo>& command_table();
// Null when the id names no command.
const CommandInfo* find_command(int id);

struct MenuEntry {
    enum class Kind { Command, Separator, Submenu };
    Kind kind = Kind::Command;
    int id = 0;                      // for Command
    std::string text;                // for Submenu
    std::vector<MenuEntry> items;    // for Submenu
};

// The popups of the menu bar in order. Without a system tray the tray menu's Exit is added to
// the end of "&File", so that the program can still be ended from its window.
std::vector<MenuEntry> menu_bar_layout(bool trayAvailable);
// Buttons of the toolbar "Standard", in order.
std::vector<int> standard_toolbar_layout();
// Items of the tray icon's menu, in order.
std::vector<int> tray_menu_layout();
// The items of a popup menu of the repository trees or the version report (a `popup_menu` id),
// in order; empty for any other id.
std::vector<int> popup_menu_layout(int menuId);
// The ids popup_menu_layout() knows.
std::vector<int> popup_menu_ids();
