// The one table of command ids and captions, and the menus and toolbar built from it.
#include "CommandTable.h"

#include "CommandIds.h"

#include <algorithm>

namespace {

std::vector<CommandInfo> build_table()
{
    using namespace cmd;
    return {
        {CreateRepository, "&Create Repository", "Create Repository"},
        {AddFile, "&Add File", "Check In", false, "&Add File..."},
        {DeleteFile, "&Delete", "Delete File", false, "&Delete..."},
        {MoveFile, "&Move", "Move File", false, "&Move..."},
        {ViewFile, "&View File", "View File", false, "&View File..."},
        {AddMemo, "&Add Memo", "Add Memo"},
        {ViewChangeLog, "V&iew Change Log", "View Change Log"},
        {Find, "&Find", "Find", false, "&Find..."},
        {FindNext, "Find &Next", "Find Next"},
        {CheckOut, "&Check Out", "Check Out"},
        {GetLatestVersion, "&Get Latest Version", "Get Latest Version"},
        {DeleteRepository, "&Delete Repository", "Delete Repository"},
        {EditFileList, "&Edit File List", "Edit File List", false, "Edi&t File List"},
        {Lock, "&Lock", "Lock"},
        {UnLock, "&UnLock", "UnLock"},
        {RenameRepository, "&Rename Repository", "Rename Repository"},
        {SendByEMail, "S&end By E-Mail", "Send By E-Mail", false, "&Send By E-Mail"},
        {AddMultipleFile, "Add M&ultiple File", "Add Multiple File"},
        {WebPage, "&Tessaly WebPage...", "Tessaly WebPage"},
        {About, "&About", "About"},
        {TrayExit, "&Exit", "Exit"},
        {TrayOpen, "&Open Tessaly", "Open Tessaly"},
        {EditWatchList, "&Edit Watch List", "Edit Watch List"},
        {HelpTopics, "&Help Topics", "Help Topics"},
        {Quit, "&Quit", "Quit"},
        {EditDataBaseList, "&Edit DataBase List", "Edit DataBase List"},
        {ExpandAll, "E&xpand All", "Expand All"},
        {CollapseAll, "&Collapse All", "Collapse All"},
        {Option, "&Option", "Option"},
        {CalendarDay, "&Day", "Day"},
        {CalendarWorkWeek, "Wo&rk Week", "Work Week"},
        {CalendarWeek, "&Week", "Week"},
        {CalendarMonth, "&Month", "Month"},
        {TimeScale60, "&60 Minutes", "60 Minutes"},
        {TimeScale30, "&30 Minutes", "30 Minutes"},
        {TimeScale15, "&15 Minutes", "15 Minutes"},
        {TimeScale10, "10 &Minutes", "10 Minutes"},
        {TimeScale6, "&6 Minutes", "6 Minutes"},
        {TimeScale5, "&5 Minutes", "5 Minutes"},
        {DeleteEvent, "Delete Event", "Delete Event"},
        {EventProperties, "Properties", "Properties"},
        {GoToThisDay, "Go To This Day", "Go To This Day"},
        {AddNewEvent, "&Add new event", "Add new event"},
        {PageSetup, "Page Setup", "Page Setup"},
        {PrintSetup, "Print Setup", "Print Setup"},
        {Print, "Print", "Print"},
        {ViewReminders, "&View Reminders", "View Reminders"},
        {SendByIM, "Send By &IM", "Send By IM"},
        {IMLogin, "Login", "Login"},
        {IMRange, "", ""},
        {IMChat, "Chat", "Chat"},
        {ViewCalendar, "&Calendar and Plan", "Calendar and Plan", true},
        {ViewOnlineUser, "&Online User", "Online User", true},
        {PrintPreview, "Print Preview", "Print Preview"},
    };
}

MenuEntry item(int id)
{
    return MenuEntry{MenuEntry::Kind::Command, id, {}, {}};
}

MenuEntry separator()
{
    return MenuEntry{MenuEntry::Kind::Separator, 0, {}, {}};
}

MenuEntry popup(std::string text, std::vector<MenuEntry> items)
{
    return MenuEntry{MenuEntry::Kind::Submenu, 0, std::move(text), std::move(items)};
}

}  // namespace

const std::vector<CommandInfo>& command_table()
{
    static const std::vector<CommandInfo> table = build_table();
    return table;
}

const CommandInfo* find_command(int id)
{
    const auto& table = command_table();
    auto it = std::find_if(table.begin(), table.end(), [id](const CommandInfo& c) { return c.id == id; });
    return it == table.end() ? nullptr : &*it;
}

std::vector<MenuEntry> menu_bar_layout(bool trayAvailable)
{
    using namespace cmd;
    std::vector<MenuEntry> file = {
        item(CreateRepository), item(RenameRepository), item(DeleteRepository), separator(),
        item(AddFile), item(AddMultipleFile), item(DeleteFile), item(MoveFile), separator(),
        item(Quit),
    };
    if (!trayAvailable)
        file.push_back(item(TrayExit));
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
    return {CreateRepository, DeleteRepository, AddFile, CheckOut, ViewFile, MoveFile, DeleteFile, HelpTopics};
}

std::vector<int> tray_menu_layout()
{
    return {cmd::TrayExit, cmd::TrayOpen};
}

std::vector<int> popup_menu_layout(int menuId)
{
    using namespace cmd;
    switch (menuId) {
    case 166:
        return {CreateRepository};
    case 167:
        return {CreateRepository, AddFile, Find, FindNext, EditWatchList};
    case 168:
        return {CreateRepository, RenameRepository, DeleteRepository, AddFile, Find, FindNext, EditWatchList};
    case 270:
        return {CreateRepository, AddFile, Find, FindNext, EditFileList, Lock, UnLock, EditWatchList};
    case 271:
        // A baseline keeps its name: this menu has no Rename.
        return {CreateRepository, DeleteRepository, AddFile, Find, FindNext, EditFileList, Lock, UnLock,
                EditWatchList};
    case 269:
        return {CheckOut, GetLatestVersion, ViewFile, AddMemo, ViewChangeLog, Find, FindNext, EditWatchList,
                DeleteFile, MoveFile, SendByEMail};
    default:
        return {};
    }
}

std::vector<int> popup_menu_ids()
{
    return {166, 167, 168, 269, 270, 271};
}
