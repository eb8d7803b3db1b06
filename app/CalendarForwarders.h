// The main frame's forwarders of the Calendar menu to the calendar view, so the commands work
// while the view is not active or its tab is hidden.
#pragma once

class CChildView;
class CommandActions;
class QWidget;

// Connects every calendar command of `commands` to the calendar view of `child`, and Print
// Setup to the program's printer set-up; `frame` parents the dialogs.
void connect_calendar_forwarders(CommandActions& commands, CChildView& child, QWidget* frame);
// Applies the calendar view's update rules to the calendar commands.
void update_calendar_commands(CommandActions& commands, const CChildView& child);
