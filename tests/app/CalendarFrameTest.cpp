// The main frame's Calendar menu reaches the calendar view, also while its tab is hidden.
#include "AppTestSupport.h"
#include "CCalendarDemoView.h"
#include "CChildView.h"
#include "CMainFrame.h"
#include "CommandActions.h"
#include "CommandIds.h"
#include "DialogRunner.h"

#include <QAction>
#include <QDialog>
#include <gtest/gtest.h>

namespace {

// The fixture adds nothing to FrameTest. It exists to name this group of tests.
class CalendarFrameTest : public FrameTest {};

}  // namespace

TEST_F(CalendarFrameTest, MenuCommandsAndChecksFollowTheHiddenCalendarView)
{
    CMainFrame frame{Home(home.root()), 0};
    frame.show();
    CChildView* child = frame.childView();
    CCalendarDemoView* view = child->calendarDemoView();
    ASSERT_NE(view, nullptr);
    // The view is toggled only when it is shown, because toggleViewCalendar flips the state. The
    // tab goes away, but the view object stays reachable through the child view.
    if (view->isVisible())
        frame.toggleViewCalendar();   // the tab goes; the view stays
    ASSERT_FALSE(view->isVisible());
    const CommandActions& commands = *frame.commands();
    // Commands are triggered through the frame's actions, not on the view, so that the test shows
    // the menu reaches the view while it is hidden.
    const auto act = [&](int id) { commands.action(id)->trigger(); };
    const auto checked = [&](int id) { return commands.action(id)->isChecked(); };
    const auto enabled = [&](int id) { return commands.action(id)->isEnabled(); };

    // The view starts in the work week with the stored 30-minute scale.
    EXPECT_EQ(view->calendarControl()->activeViewType(), cal::ViewType::WorkWeek);
    EXPECT_TRUE(checked(cmd::CalendarWorkWeek));
    EXPECT_TRUE(checked(cmd::TimeScale30));

    act(cmd::CalendarMonth);
    EXPECT_EQ(view->calendarControl()->activeViewType(), cal::ViewType::Month);
    EXPECT_TRUE(checked(cmd::CalendarMonth));
    EXPECT_FALSE(checked(cmd::CalendarWorkWeek));
    // The month view has no time scale, so all six scale commands must be disabled, not just left
    // unchecked.
    for (int id : {cmd::TimeScale60, cmd::TimeScale30, cmd::TimeScale15, cmd::TimeScale10, cmd::TimeScale6, cmd::TimeScale5})
        EXPECT_FALSE(enabled(id)) << id;

    // The day view brings the scales back. Choosing 15 sets the interval to 15 and moves the check
    // mark away from 30.
    act(cmd::CalendarDay);
    act(cmd::TimeScale15);
    EXPECT_EQ(view->calendarControl()->scaleInterval(), 15);
    EXPECT_TRUE(checked(cmd::TimeScale15));
    EXPECT_FALSE(checked(cmd::TimeScale30));
    EXPECT_TRUE(enabled(cmd::TimeScale60));

    std::vector<QString> opened;
    // The dialogs are not run with exec. Each one records its object name and is rejected, so no
    // modal loop blocks the test, and the previous runner is put back afterwards.
    auto previous = calui::set_dialog_runner([&opened](QDialog& d) {
        opened.push_back(d.objectName());
        return int(QDialog::Rejected);
    });
    act(cmd::AddNewEvent);
    act(cmd::PageSetup);
    calui::set_dialog_runner(previous);
    // The names come in the order the two commands were triggered.
    EXPECT_EQ(opened, (std::vector<QString>{"EventPropertiesDialog", "CalendarPageSetupDialog"}));
}
