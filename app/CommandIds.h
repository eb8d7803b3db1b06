// Command ids of the main program: menus, toolbar, tray menu and popup menus share these numbers.
#pragma once
#include "CalendarCommands.h"
#include "ImCommandState.h"

namespace cmd {
// Repository commands; their enabled state comes from repository_command_enabled().
constexpr int CreateRepository = 32771;
constexpr int AddFile = 32774;
constexpr int DeleteFile = 32775;
constexpr int MoveFile = 32776;
constexpr int ViewFile = 32777;
constexpr int AddMemo = 32778;
constexpr int ViewChangeLog = 32779;
constexpr int Find = 32780;
constexpr int FindNext = 32781;
constexpr int CheckOut = 32782;
constexpr int GetLatestVersion = 32783;
constexpr int DeleteRepository = 32784;
constexpr int EditFileList = 32785;
constexpr int Lock = 32786;
constexpr int UnLock = 32787;
constexpr int RenameRepository = 32788;
constexpr int SendByEMail = 32789;
constexpr int AddMultipleFile = 32790;
constexpr int FirstRepositoryCommand = CreateRepository;
constexpr int LastRepositoryCommand = AddMultipleFile;

// The docking pane that holds the database list (an id, not a command).
constexpr int DataBaseListPane = 32791;

constexpr int WebPage = 32792;
constexpr int About = 32795;
constexpr int TrayExit = 32807;
constexpr int TrayOpen = 32808;
constexpr int EditWatchList = 32810;
constexpr int HelpTopics = 32811;
constexpr int Quit = 32812;
constexpr int EditDataBaseList = 32814;
constexpr int ExpandAll = 32817;
constexpr int CollapseAll = 32818;
constexpr int Option = 32819;
// The calendar view's commands, under the menu's names.
constexpr int CalendarDay = calcmd::DayView;
constexpr int CalendarWorkWeek = calcmd::WorkWeekView;
constexpr int CalendarWeek = calcmd::WeekView;
constexpr int CalendarMonth = calcmd::MonthView;
constexpr int TimeScale60 = calcmd::TimeScale60;
constexpr int TimeScale30 = calcmd::TimeScale30;
constexpr int TimeScale15 = calcmd::TimeScale15;
constexpr int TimeScale10 = calcmd::TimeScale10;
constexpr int TimeScale6 = calcmd::TimeScale6;
constexpr int TimeScale5 = calcmd::TimeScale5;
constexpr int DeleteEvent = calcmd::DeleteEvent;
constexpr int EventProperties = calcmd::EventProperties;
constexpr int GoToThisDay = calcmd::GoToThisDay;
constexpr int AddNewEvent = calcmd::AddNewEvent;
constexpr int PageSetup = calcmd::PageSetup;
constexpr int PrintSetup = calcmd::PrintSetup;
constexpr int Print = calcmd::Print;
constexpr int ViewReminders = calcmd::ViewReminders;
constexpr int SendByIM = 32842;
constexpr int IMLogin = im_cmd::Login;
constexpr int IMRange = im_cmd::Range;   // inside the IM command range; no menu item carries it
constexpr int IMChat = im_cmd::Chat;
constexpr int ViewCalendar = 32846;
constexpr int ViewOnlineUser = 32847;
constexpr int PrintPreview = calcmd::PrintPreview;
}  // namespace cmd
