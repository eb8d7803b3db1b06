// The one table of command ids and captions, and the menus and toolbar built from it.
#include "CommandTable.h"

#include "CommandIds.h"
#include "PopupMenuIds.h"

#include <algorithm>

namespace {

// A command whose popup caption, when given, differs from its menu caption.
CommandInfo command(int id, std::string text, std::string tip, std::string popupText = {})
{
    // Fills CommandInfo in its declared field order (id, text, tip, checkable, popupText), so
    // checkable is always false here. An empty popupText makes the popup menus fall back to the
    // menu caption `text`.
    return CommandInfo{id, std::move(text), std::move(tip), false, std::move(popupText)};
}

// A command whose menu item carries a check mark.
CommandInfo toggle(int id, std::string text, std::string tip)
{
    // Marks the item checkable and leaves popupText empty, so the popup menus show the same
    // caption as the menu bar.
    return CommandInfo{id, std::move(text), std::move(tip), true, {}};
}

// Holds one entry per command id, and find_command returns the first match it meets. A new command
// needs its entry here, and possibly a place in the layouts below, before any menu can show it.
// The last argument is given only where the tree or report popup caption differs from the menu
// caption, for example "&Add File..." against "&Add File". IMRange has an empty caption and tip.
std::vector<CommandInfo> build_table()
{
    using namespace cmd;
    return {
        command(CreateRepository, "&Create Repository", "Create Repository"),
        command(AddFile, "&Add File", "Check In", "&Add File..."),
        command(DeleteFile, "&Delete", "Delete File", "&Delete..."),
        command(MoveFile, "&Move", "Move File", "&Move..."),
        command(ViewFile, "&View File", "View File", "&View File..."),
        command(AddMemo, "&Add Memo", "Add Memo"),
        command(ViewChangeLog, "V&iew Change Log", "View Change Log"),
        command(Find, "&Find", "Find", "&Find..."),
        command(FindNext, "Find &Next", "Find Next"),
        command(CheckOut, "&Check Out", "Check Out"),
        command(GetLatestVersion, "&Get Latest Version", "Get Latest Version"),
        command(DeleteRepository, "&Delete Repository", "Delete Repository"),
        command(EditFileList, "&Edit File List", "Edit File List", "Edi&t File List"),
        command(Lock, "&Lock", "Lock"),
        command(UnLock, "&UnLock", "UnLock"),
        command(RenameRepository, "&Rename Repository", "Rename Repository"),
        command(SendByEMail, "S&end By E-Mail", "Send By E-Mail", "&Send By E-Mail"),
        command(AddMultipleFile, "Add M&ultiple File", "Add Multiple File"),
        command(WebPage, "&Tessaly WebPage...", "Tessaly WebPage"),
        command(About, "&About", "About"),
        command(TrayExit, "&Exit", "Exit"),
        command(TrayOpen, "&Open Tessaly", "Open Tessaly"),
        command(EditWatchList, "&Edit Watch List", "Edit Watch List"),
        command(HelpTopics, "&Help Topics", "Help Topics"),
        command(Quit, "&Quit", "Quit"),
        command(EditDataBaseList, "&Edit DataBase List", "Edit DataBase List"),
        command(ExpandAll, "E&xpand All", "Expand All"),
        command(CollapseAll, "&Collapse All", "Collapse All"),
        command(Option, "&Option", "Option"),
        command(CalendarDay, "&Day", "Day"),
        command(CalendarWorkWeek, "Wo&rk Week", "Work Week"),
        command(CalendarWeek, "&Week", "Week"),
        command(CalendarMonth, "&Month", "Month"),
        command(TimeScale60, "&60 Minutes", "60 Minutes"),
        command(TimeScale30, "&30 Minutes", "30 Minutes"),
        command(TimeScale15, "&15 Minutes", "15 Minutes"),
        command(TimeScale10, "10 &Minutes", "10 Minutes"),
        command(TimeScale6, "&6 Minutes", "6 Minutes"),
        command(TimeScale5, "&5 Minutes", "5 Minutes"),
        command(DeleteEvent, "Delete Event", "Delete Event"),
        command(EventProperties, "Properties", "Properties"),
        command(GoToThisDay, "Go To This Day", "Go To This Day"),
        command(AddNewEvent, "&Add new event", "Add new event"),
        command(PageSetup, "Page Setup", "Page Setup"),
        command(PrintSetup, "Print Setup", "Print Setup"),
        command(Print, "Print", "Print"),
        command(ViewReminders, "&View Reminders", "View Reminders"),
        command(SendByIM, "Send By &IM", "Send By IM"),
        command(IMLogin, "Login", "Login"),
        command(IMRange, "", ""),
        command(IMChat, "Chat", "Chat"),
        toggle(ViewCalendar, "&Calendar and Plan", "Calendar and Plan"),
        toggle(ViewOnlineUser, "&Online User", "Online User"),
        command(PrintPreview, "Print Preview", "Print Preview"),
    };
}

// Carries only the id. The caption is not stored in the entry and has to be looked up by id, for
// example through find_command.
MenuEntry item(int id)
{
    return MenuEntry{MenuEntry::Kind::Command, id, {}, {}};
}

// Neither an id nor a caption is set, so the kind alone tells a separator apart from a command.
MenuEntry separator()
{
    return MenuEntry{MenuEntry::Kind::Separator, 0, {}, {}};
}

// Its items may be further popups, which is how "Change &View" and "Change &TimeScale" nest inside
// "&Calendar".
MenuEntry popup(std::string text, std::vector<MenuEntry> items)
{
    return MenuEntry{MenuEntry::Kind::Submenu, 0, std::move(text), std::move(items)};
}

}  // namespace

// The function-local static is built once, on the first call, and lives until the program ends.
// References and pointers into it therefore stay valid for the whole run.
const std::vector<CommandInfo>& command_table()
{
    static const std::vector<CommandInfo> table = build_table();
    return table;
}

// A linear search over the table. The pointer it returns points into the static table and never
// needs to be freed.
const CommandInfo* find_command(int id)
{
    const auto& table = command_table();
    auto it = std::find_if(table.begin(), table.end(), [id](const CommandInfo& c) { return c.id == id; });
    return it == table.end() ? nullptr : &*it;
}

std::vector<MenuEntry> menu_bar_layout(bool trayAvailable)
{
    using namespace cmd;
    // Built as a named vector rather than inline, so the tray-less Exit can still be appended
    // before it moves into its popup.
    std::vector<MenuEntry> file = {
        item(CreateRepository), item(RenameRepository), item(DeleteRepository), separator(),
        item(AddFile), item(AddMultipleFile), item(DeleteFile), item(MoveFile), separator(),
        item(Quit),
    };
    // Without a tray, TrayExit goes after Quit as the last File item. With a tray it appears only
    // in tray_menu_layout.
    if (!trayAvailable)
        file.push_back(item(TrayExit));
    // The popups come in menu bar order. A menu that is only a single Submenu entry still needs
    // its own popup() wrapper.
    return {
        popup("&File", std::move(file)),
        popup("&Edit", {item(ViewFile), item(AddMemo), item(ViewChangeLog), item(Find), item(FindNext)}),
        popup("&View", {item(ViewCalendar), item(ViewOnlineUser)}),
        popup("&Watch", {item(EditWatchList)}),
        popup("&Versions", {item(CheckOut), item(GetLatestVersion)}),
        popup("&BaseLine", {item(EditFileList), item(Lock), item(UnLock)}),
        popup("&DataBase", {item(EditDataBaseList), item(ExpandAll), item(CollapseAll)}),
        popup("Document &Share", {item(SendByEMail), item(SendByIM)}),
        popup("&IM", {item(IMLogin), separator(), item(IMChat)}),
        popup("&Calendar",
              {item(AddNewEvent), item(ViewReminders),
               popup("Change &View", {item(CalendarDay), item(CalendarWorkWeek), item(CalendarWeek),
                                      item(CalendarMonth)}),
               popup("Change &TimeScale", {item(TimeScale60), item(TimeScale30), item(TimeScale15),
                                           item(TimeScale10), item(TimeScale6), item(TimeScale5)}),
               item(PageSetup), item(PrintSetup), item(PrintPreview), item(Print)}),
        popup("&Tools", {item(Option)}),
        popup("&Help", {item(HelpTopics), item(WebPage), item(About)}),
    };
}

std::vector<int> standard_toolbar_layout()
{
    using namespace cmd;
    // Each toolbar button is a command id; its tip comes from the command table.
    return {CreateRepository, DeleteRepository, AddFile, CheckOut, ViewFile, MoveFile, DeleteFile, HelpTopics};
}

std::vector<int> tray_menu_layout()
{
    return {cmd::TrayExit, cmd::TrayOpen};
}

// The two Default menus leave out RenameRepository and DeleteRepository (DefaultBaseline keeps
// neither). This matches CommandState, which disables both commands for the repository named
// "default" in database 0.
std::vector<int> popup_menu_layout(int menuId)
{
    using namespace cmd;
    switch (menuId) {
    case popup_menu::RepositoryRoot:
        return {CreateRepository};
    case popup_menu::DefaultVersionRepository:
        return {CreateRepository, AddFile, Find, FindNext, EditWatchList};
    case popup_menu::VersionRepository:
        return {CreateRepository, RenameRepository, DeleteRepository, AddFile, Find, FindNext, EditWatchList};
    case popup_menu::DefaultBaseline:
        return {CreateRepository, AddFile, Find, FindNext, EditFileList, Lock, UnLock, EditWatchList};
    case popup_menu::Baseline:
        // A baseline keeps its name: this menu has no Rename.
        return {CreateRepository, DeleteRepository, AddFile, Find, FindNext, EditFileList, Lock, UnLock,
                EditWatchList};
    // The report's menu holds every report command, plus Find, FindNext and EditWatchList.
    case popup_menu::VersionReport:
        return {CheckOut, GetLatestVersion, ViewFile, AddMemo, ViewChangeLog, Find, FindNext, EditWatchList,
                DeleteFile, MoveFile, SendByEMail};
    default:
        // An unknown id gives an empty list. A caller that builds menus from popup_menu_ids()
        // never reaches this, because each id there has its own case above.
        return {};
    }
}

std::vector<int> popup_menu_ids()
{
    using namespace popup_menu;
    // The order differs from the switch order above. Each id listed must keep a case in
    // popup_menu_layout, or its menu comes out empty.
    return {RepositoryRoot, DefaultVersionRepository, VersionRepository, VersionReport, DefaultBaseline, Baseline};
}
