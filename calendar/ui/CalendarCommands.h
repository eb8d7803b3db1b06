// The command ids of the calendar view, its popup menus and the frame's Calendar menu.
#pragma once

namespace calcmd {
constexpr int DayView = 32821;
constexpr int WorkWeekView = 32822;
constexpr int WeekView = 32823;
constexpr int MonthView = 32824;
constexpr int TimeScale60 = 32826;
constexpr int TimeScale30 = 32827;
constexpr int TimeScale15 = 32828;
constexpr int TimeScale10 = 32829;
constexpr int TimeScale6 = 32830;
constexpr int TimeScale5 = 32831;
constexpr int DeleteEvent = 32832;
constexpr int EventProperties = 32833;
constexpr int GoToThisDay = 32834;
constexpr int AddNewEvent = 32835;
constexpr int PageSetup = 32836;
constexpr int PrintSetup = 32837;
constexpr int Print = 32840;
constexpr int ViewReminders = 32841;
constexpr int PrintPreview = 57609;

// Notification codes of the calendar control that the view handles.
constexpr int NotifyContextMenu = 10632;
constexpr int NotifyDoubleClick = 10634;
constexpr int NotifyKeyDown = 10637;
constexpr int NotifyBeforeEditOperation = 10643;
constexpr int NotifyPrePopulate = 10660;
constexpr int NotifyBeforeDrawThemeObject = 10662;

constexpr int KeyReturn = 13;
}  // namespace calcmd
