// Calendar commands from the main menu to the calendar view in pane (0,1) of the calendar splitter.
#include "CalendarForwarders.h"

#include "CCalendarDemoView.h"
#include "CChildView.h"
#include "CalendarCommands.h"
#include "CalendarPrinting.h"
#include "CommandActions.h"
#include "CommandIds.h"

#include <QAction>

// Each triggered handler looks up the calendar view again when it fires and does nothing if there
// is none, but the commandStatesChanged connection below uses the view present at connect time;
// the lambdas hold `child` and `commands` by reference, so both must outlive `frame`, which owns
// the connections.
void connect_calendar_forwarders(CommandActions& commands, CChildView& child, QWidget* frame)
{
    for (int id : CCalendarDemoView::commandIds()) {
        QAction* action = commands.action(id);
        if (!action)
            continue;
        // Only ids the view reports a state for become checkable, and ViewReminders stays a plain
        // item; other ids keep the setting they were created with.
        if (child.calendarDemoView()->OnUpdateCommand(id))
            action->setCheckable(id != calcmd::ViewReminders);
        QObject::connect(action, &QAction::triggered, frame, [&child, &commands, id] {
            if (CCalendarDemoView* view = child.calendarDemoView()) {
                view->OnCommand(id);
                // Re-reads the states after each forwarded command, so the enabled and checked
                // marks follow at once.
                update_calendar_commands(commands, child);
            }
        });
    }
    QObject::connect(child.calendarDemoView(), &CCalendarDemoView::commandStatesChanged, frame,
                     [&commands, &child] { update_calendar_commands(commands, child); });
    if (QAction* setup = commands.action(cmd::PrintSetup))
        QObject::connect(setup, &QAction::triggered, frame, [frame] { calui::print_setup(frame); });
    // Sets the first states without waiting for the view's first signal.
    update_calendar_commands(commands, child);
}

void update_calendar_commands(CommandActions& commands, const CChildView& child)
{
    const CCalendarDemoView* view = child.calendarDemoView();
    if (!view)
        return;
    for (int id : CCalendarDemoView::commandIds()) {
        QAction* action = commands.action(id);
        const auto state = view->OnUpdateCommand(id);
        // Ids with no action, or with no state from the view, keep their current enabled and
        // checked marks.
        if (!action || !state)
            continue;
        action->setEnabled(state->enabled);
        action->setChecked(state->checked);
    }
}
