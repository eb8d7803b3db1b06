// The calendar view's commands, update rules, popup menus, keys, mouse and delete confirmation.
#include "CalendarCommands.h"
#include "CalendarViewTestSupport.h"
#include "ScriptedPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace cal;

namespace {

const int ScaleIds[] = {calcmd::TimeScale60, calcmd::TimeScale30, calcmd::TimeScale15,
                        calcmd::TimeScale10, calcmd::TimeScale6,  calcmd::TimeScale5};

std::vector<int> main_menu_checked(const CCalendarDemoView& v)
{
    std::vector<int> out;
    for (int id : ScaleIds)
        if (v.OnUpdateCommand(id)->checked)
            out.push_back(id);
    return out;
}

// Sends a mouse-reason context-menu event straight to the control, with the global position mapped
// from the widget point, so the control's own popup handling runs as for a real right click. The
// tests then read what the page recorded in page.menus, and page.menuChoice decides which item the
// popup returns.
void right_click(calui::CalendarControl* c, const QPoint& p)
{
    QContextMenuEvent e(QContextMenuEvent::Mouse, p, c->mapToGlobal(p));
    QApplication::sendEvent(c, &e);
}

// Presses at `from`, moves past the drag distance to `to` and lets go there.
void drag(QWidget* w, const QPoint& from, const QPoint& to)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(w, from + QPoint(0, 8));
    QTest::mouseMove(w, to);
    // The release names LeftButton as the button that changed and NoButton as the buttons still
    // held, which is the state a real release leaves, and it lands at `to` rather than at the last
    // move.
    QMouseEvent release(QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void key(QWidget* w, int k)
{
    // Only a press is sent, with no release. Return carries the "\r" text a real Return key gives,
    // and other keys carry no text. sendEvent delivers it whatever widget has focus.
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_Return ? QStringLiteral("\r") : QString());
    QApplication::sendEvent(w, &press);
}

}  // namespace

TEST(CalendarViewScale, StoredScalesCheckThePopupAndMainMenuItems)
{
    struct Row {
        const char* name;
        int stored;
        int popupChecked;       // 0: no item
        int mainMenuChecked;
        int timeScale;
    };
    // A stored scale outside the six items is kept as the control's interval, and the popup checks
    // the largest item not above it: 45 checks 30, 90 checks 60, and 3 checks nothing because the
    // smallest item is 5. The main menu checks only an exact match. Zero, negative values and
    // 1500, which is over the 1440 minutes of a day, fall back to 30.
    const Row rows[] = {
        {"45 minutes", 45, calcmd::TimeScale30, 0, 45},
        {"3 minutes", 3, 0, 0, 3},
        {"60 minutes", 60, calcmd::TimeScale60, calcmd::TimeScale60, 60},
        {"90 minutes", 90, calcmd::TimeScale60, 0, 90},
        {"zero reads as 30", 0, calcmd::TimeScale30, calcmd::TimeScale30, 30},
        {"negative reads as 30", -5, calcmd::TimeScale30, calcmd::TimeScale30, 30},
        {"over a day reads as 30", 1500, calcmd::TimeScale30, calcmd::TimeScale30, 30},
    };
    for (const Row& r : rows) {
        CalendarPage page(r.stored);
        EXPECT_EQ(page.view()->timeScale(), r.timeScale) << r.name;
        EXPECT_EQ(page.control()->activeViewType(), ViewType::WorkWeek) << r.name;
        EXPECT_EQ(page.control()->scaleInterval(), r.timeScale) << r.name;
        // 8:15 on Wednesday 28 February lies inside the work week's time body, so the right click
        // hits a time slot and gets the time-scale popup.
        const QPoint p = page.timePoint(day(2024, 2, 28), 8 * 60 + 15);
        right_click(page.control(), p);
        // The failure message prints the point, the hit code and the control's size, so a click
        // that missed the body can be told from a wrong menu.
        ASSERT_EQ(page.menus.size(), 1u) << r.name << " " << p.x() << "," << p.y() << " " << page.control()->hitTest(p).code
                                         << " " << page.control()->width() << "x" << page.control()->height();
        EXPECT_EQ(page.menus[0].name, "Menu182");
        EXPECT_EQ(page.menus[0].captions, (QStringList{"6&0 Minutes", "&30 Minutes", "&15 Minutes", "10 &Minutes",
                                                       "&6 Minutes", "&5 Minutes"}));
        EXPECT_EQ(page.menus[0].checked, r.popupChecked ? std::vector<int>{r.popupChecked} : std::vector<int>{}) << r.name;
        EXPECT_EQ(main_menu_checked(*page.view()),
                  r.mainMenuChecked ? std::vector<int>{r.mainMenuChecked} : std::vector<int>{})
            << r.name;
    }
}

TEST(CalendarViewScale, ItemsAreEnabledInDayViewsOnlyAndChoicesApply)
{
    CalendarPage page;
    auto* v = page.view();
    const struct {
        int command;
        ViewType type;
        bool enabled;
    } views[] = {{calcmd::DayView, ViewType::Day, true},
                 {calcmd::WeekView, ViewType::Week, false},
                 {calcmd::MonthView, ViewType::Month, false},
                 {calcmd::WorkWeekView, ViewType::WorkWeek, true}};
    // For each view the six scale items must be enabled only in the Day and WorkWeek views, and
    // exactly the active view's item must be checked.
    for (const auto& row : views) {
        ASSERT_TRUE(v->OnCommand(row.command));
        EXPECT_EQ(page.control()->activeViewType(), row.type);
        for (int id : ScaleIds)
            EXPECT_EQ(v->OnUpdateCommand(id)->enabled, row.enabled) << row.command << " " << id;
        for (int viewId : {calcmd::DayView, calcmd::WorkWeekView, calcmd::WeekView, calcmd::MonthView})
            EXPECT_EQ(v->OnUpdateCommand(viewId)->checked, viewId == row.command);
    }
    // A scale chosen from the popup applies and is kept in the options.
    page.menuChoice = calcmd::TimeScale10;
    right_click(page.control(), page.timePoint(day(2024, 2, 27), 9 * 60));
    // Because menuChoice is set before the right click, the popup answers TimeScale10, so the
    // control, the stored options and the main menu all move to 10.
    EXPECT_EQ(page.control()->scaleInterval(), 10);
    EXPECT_EQ(page.store().options().dayViewScaleInterval, 10);
    EXPECT_EQ(main_menu_checked(*v), std::vector<int>{calcmd::TimeScale10});
    // In the month view a scale command only goes into the options; the next day view takes it.
    v->OnCommand(calcmd::MonthView);
    // In the month view this changes only dayViewScaleInterval, and switching back to the day view
    // reads 15 from it.
    v->OnCommand(calcmd::TimeScale15);
    EXPECT_EQ(page.store().options().dayViewScaleInterval, 15);
    v->OnCommand(calcmd::DayView);
    EXPECT_EQ(page.control()->scaleInterval(), 15);
}

TEST(CalendarViewScale, DayOnDayDoesNotApplyTheScaleAgain)
{
    CalendarPage page;
    auto* v = page.view();
    v->OnCommand(calcmd::DayView);
    // The interval starts at 30 because the default page stores no scale.
    EXPECT_EQ(page.control()->scaleInterval(), 30);
    page.control()->setScaleInterval(15);   // changed behind the view's back
    // Choosing the view that is already active keeps the 15 set directly on the control instead of
    // reapplying the view's 30.
    v->OnCommand(calcmd::DayView);
    EXPECT_EQ(page.control()->scaleInterval(), 15);
    v->OnCommand(calcmd::WorkWeekView);     // a real switch applies the view's scale
    EXPECT_EQ(page.control()->scaleInterval(), 30);
}

TEST(CalendarViewKeys, EnterOpensTheSelectedEventOrANewOneButNotWhileEditing)
{
    CalendarPage page;
    page.add("review", at(2024, 2, 28, 10), at(2024, 2, 28, 11));
    page.control()->clearSelection();
    // With nothing selected, Return opens the event dialog in add mode.
    key(page.control(), Qt::Key_Return);
    ASSERT_EQ(page.dialogs.size(), 1u);
    EXPECT_EQ(page.dialogs[0].className, "calui::EventPropertiesDialog");
    EXPECT_TRUE(page.dialogs[0].addMode);

    QTest::mouseClick(page.control(), Qt::LeftButton, Qt::NoModifier, page.centreOf("review"));
    ASSERT_EQ(page.control()->selectedEvents().size(), 1u);
    // With one event selected, Return opens that event's dialog rather than a new one.
    key(page.control(), Qt::Key_Return);
    ASSERT_EQ(page.dialogs.size(), 2u);
    EXPECT_FALSE(page.dialogs[1].addMode);
    EXPECT_EQ(page.dialogs[1].event.subject, "review");

    // Once the in-place subject editor is open, Return is left to the editor, so no third dialog
    // is recorded.
    ASSERT_TRUE(page.control()->input().editSubject());
    ASSERT_TRUE(page.control()->input().isEditingSubject());
    key(page.control(), Qt::Key_Return);
    EXPECT_EQ(page.dialogs.size(), 2u);
}

TEST(CalendarViewMouse, DoubleClickOpensTheEventOrANewOne)
{
    CalendarPage page;
    page.add("review", at(2024, 2, 28, 10), at(2024, 2, 28, 11));
    QTest::mouseDClick(page.control(), Qt::LeftButton, Qt::NoModifier, page.centreOf("review"));
    ASSERT_EQ(page.dialogs.size(), 1u);
    EXPECT_FALSE(page.dialogs[0].addMode);
    EXPECT_EQ(page.dialogs[0].event.subject, "review");

    const QPoint empty = page.timePoint(day(2024, 2, 29), 15 * 60);
    // The press and release before the double click select the empty slot first, as the first
    // click of a real double click would.
    QTest::mousePress(page.control(), Qt::LeftButton, Qt::NoModifier, empty);
    QTest::mouseRelease(page.control(), Qt::LeftButton, Qt::NoModifier, empty);
    QTest::mouseDClick(page.control(), Qt::LeftButton, Qt::NoModifier, empty);
    ASSERT_EQ(page.dialogs.size(), 2u);
    EXPECT_TRUE(page.dialogs[1].addMode);
    EXPECT_EQ(page.dialogs[1].event.start, at(2024, 2, 29, 15));   // the clicked time

    // Accepting the add dialog stores the event.
    page.dialogAnswer = QDialog::Accepted;
    // The page now answers Accepted, so the add dialog's event is written to the store, and
    // exactly one event falls on 29 February.
    QTest::mouseDClick(page.control(), Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_EQ(page.store().events(at(2024, 2, 29, 0), at(2024, 3, 1, 0)).size(), 1u);
}

TEST(CalendarViewDelete, AsksOncePerEventAndNoKeepsIt)
{
    CalendarPage page;
    page.add("keep me", at(2024, 2, 27, 9), at(2024, 2, 27, 10));
    page.add("drop me", at(2024, 2, 28, 9), at(2024, 2, 28, 10));
    ScriptedPrompt prompt;
    // Both selected: one question each; No keeps the first, Yes deletes the second.
    page.control()->selectEvent(page.control()->content().events[0]);
    // Passing true adds to the selection, so both events are selected.
    page.control()->selectEvent(page.control()->content().events[1], true);
    // Answers are queued in the order the questions come: No for "keep me", then Yes for "drop
    // me".
    prompt.answer(Prompt::Answer::No);
    prompt.answer(Prompt::Answer::Yes);
    page.menuChoice = calcmd::DeleteEvent;
    // The right click lands on "drop me", yet both selected events are asked about, in their order
    // in the content.
    right_click(page.control(), page.centreOf("drop me"));
    ASSERT_EQ(page.menus.size(), 1u);
    EXPECT_EQ(page.menus[0].name, "Menu183");
    EXPECT_EQ(page.menus[0].captions, (QStringList{"Delete Event", "Properties"}));
    EXPECT_EQ(prompt.messageTexts(), (QStringList{"Would you like to delete event: \"keep me\" ?",
                                                  "Would you like to delete event: \"drop me\" ?"}));
    const auto left = page.store().storedEvents();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].event.subject, "keep me");
}

TEST(CalendarViewDelete, RightClickDeletesTheClickedEventAndSubjectsAreNotFormats)
{
    CalendarPage page;
    // Both subjects contain %1 and %s. If they were passed through a format call they would be
    // substituted or misread, so the expected question text checks that they appear literally.
    page.add("selected %1 %s", at(2024, 2, 27, 9), at(2024, 2, 27, 10));
    page.add("clicked %1 %s", at(2024, 2, 28, 9), at(2024, 2, 28, 10));
    ScriptedPrompt prompt;
    QTest::mouseClick(page.control(), Qt::LeftButton, Qt::NoModifier, page.centreOf("selected %1 %s"));
    page.menuChoice = calcmd::DeleteEvent;
    // "selected %1 %s" was left-clicked and selected, but the right click on the other event makes
    // only the clicked event the one asked about and deleted.
    right_click(page.control(), page.centreOf("clicked %1 %s"));
    EXPECT_EQ(prompt.messageTexts(), QStringList{"Would you like to delete event: \"clicked %1 %s\" ?"});
    ASSERT_EQ(page.store().storedEvents().size(), 1u);
    EXPECT_EQ(page.store().storedEvents()[0].event.subject, "selected %1 %s");
}

TEST(CalendarViewDelete, AnOccurrenceGetsTheSeriesQuestionInstead)
{
    CalendarPage page;
    // A daily series starting 26 February and ending after 5 occurrences covers 26 February to 1
    // March.
    page.add("daily", at(2024, 2, 26, 8), at(2024, 2, 26, 9), 2, RecurrencePattern::daily(1).endingAfter(5));
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::No);   // only this occurrence
    page.menuChoice = calcmd::DeleteEvent;
    const QPoint at830 = page.timePoint(day(2024, 2, 28), 8 * 60 + 30);
    right_click(page.control(), QPoint(at830.x() - 40, at830.y()));
    ASSERT_EQ(prompt.messages().size(), 1u);
    // The answer goes to the series question, so the single-event wording must not appear.
    EXPECT_FALSE(prompt.messageTexts()[0].startsWith("Would you like to delete event"));
    // Five occurrences less the one deleted on 28 February leave 4 in the week, and that day is
    // empty.
    EXPECT_EQ(page.store().events(at(2024, 2, 26, 0), at(2024, 3, 2, 0)).size(), 4u);
    EXPECT_TRUE(page.store().events(at(2024, 2, 28, 0), at(2024, 2, 29, 0)).empty());
}

TEST(CalendarViewMenus, GoToThisDayAndAddFromTheMonthView)
{
    CalendarPage page;
    page.view()->OnCommand(calcmd::MonthView);
    page.menuChoice = calcmd::GoToThisDay;
    // In the month view a right click on a day gives the day popup. Choosing Go To This Day
    // switches to the Day view on 15 February, and the main menu then checks DayView.
    right_click(page.control(), page.dayPoint(day(2024, 2, 15)));
    ASSERT_EQ(page.menus.size(), 1u);
    EXPECT_EQ(page.menus[0].name, "Menu185");
    EXPECT_EQ(page.menus[0].captions, (QStringList{"Go To This Day", "&Add New Event"}));
    EXPECT_EQ(page.control()->activeViewType(), ViewType::Day);
    EXPECT_EQ(page.control()->shownDays().first, day(2024, 2, 15));
    EXPECT_TRUE(page.view()->OnUpdateCommand(calcmd::DayView)->checked);

    page.view()->OnCommand(calcmd::WeekView);
    page.menuChoice = calcmd::AddNewEvent;
    // In the week view the same day popup answers Add New Event and opens the add dialog.
    right_click(page.control(), page.dayPoint(day(2024, 2, 16)));
    ASSERT_EQ(page.dialogs.size(), 1u);
    EXPECT_TRUE(page.dialogs[0].addMode);
}

TEST(CalendarViewCommands, WorkOnTheHiddenView)
{
    CalendarPage page;
    page.view()->window()->hide();
    ASSERT_FALSE(page.view()->isVisible());
    // Commands still run while the window is hidden.
    EXPECT_TRUE(page.view()->OnCommand(calcmd::MonthView));
    EXPECT_EQ(page.control()->activeViewType(), ViewType::Month);
    EXPECT_TRUE(page.view()->OnCommand(calcmd::AddNewEvent));
    EXPECT_EQ(page.dialogs.size(), 1u);
    // An id the view does not know returns false.
    EXPECT_FALSE(page.view()->OnCommand(12345));
    // The view gives no update state for AddNewEvent, while ViewReminders is reported enabled.
    EXPECT_FALSE(page.view()->OnUpdateCommand(calcmd::AddNewEvent).has_value());
    EXPECT_TRUE(page.view()->OnUpdateCommand(calcmd::ViewReminders)->enabled);
}

TEST(CalendarViewGlyphs, RuleAppliesUnderTheThemedLookOnly)
{
    CalendarPage page;
    StoredEvent s;
    s.event.subject = "glyphs";
    s.event.start = at(2024, 2, 28, 13);
    s.event.end = at(2024, 2, 28, 14);
    s.event.reminder = true;
    s.event.meeting = true;
    s.event.customIcons = {PrivateGlyph, 9};
    page.store().addEvent(s);
    page.control()->populate();
    ASSERT_EQ(page.control()->content().events.size(), 1u);
    // Under the page's default theme the stored PrivateGlyph is dropped and the reminder and
    // meeting glyphs are appended after 9, in that order.
    EXPECT_EQ(page.control()->content().events[0].customIcons, (std::vector<int>{9, ReminderGlyph, MeetingGlyph}));
    page.view()->SetCalendarTheme(0);
    page.control()->populate();
    // After SetCalendarTheme(0) the icons come through exactly as stored.
    EXPECT_EQ(page.control()->content().events[0].customIcons, (std::vector<int>{PrivateGlyph, 9}));
    // The scroll bar style follows the theme number passed in: 0 gives 0 and 6 gives 6.
    EXPECT_EQ(page.view()->scrollBarStyle(), 0);
    page.view()->SetCalendarTheme(6);
    EXPECT_EQ(page.view()->scrollBarStyle(), 6);
}

// A subject edited in place and left as the editor showed it stays the event's own: one that is
// not UTF-8, and one longer than the editor holds.
TEST(CalendarViewEditing, ASubjectLeftAsShownInPlaceKeepsItsBytes)
{
    for (const std::string& subject : {std::string("Caf\xe9 \xff"), std::string(40000, 'x')}) {
        SCOPED_TRACE(subject.size());
        CalendarPage page;
        const StoredEvent added = page.add(subject, at(2024, 2, 28, 10), at(2024, 2, 28, 11));
        page.control()->selectEvent(page.store().events(at(2024, 2, 28), at(2024, 2, 29)).at(0));
        ASSERT_TRUE(page.control()->input().editSubject());
        // Return in the editor without typing commits the text just as it was shown.
        QTest::keyClick(page.control()->findChild<QWidget*>("InPlaceEditor"), Qt::Key_Return);
        EXPECT_FALSE(page.control()->input().isEditingSubject());
        // The stored event must equal the added one field for field, so neither the non-UTF-8
        // bytes nor the 40000 characters were converted or cut.
        EXPECT_EQ(page.store().storedEvent(added.event.id)->event, added.event);
    }
}

TEST(CalendarViewEditing, InPlaceCreateDragAndResize)
{
    CalendarPage page;
    // Type into a selected time: a new event with that subject.
    const QPoint slot = page.timePoint(day(2024, 2, 27), 12 * 60);
    QTest::mouseClick(page.control(), Qt::LeftButton, Qt::NoModifier, slot);
    // Typing a letter with a time slot selected opens the in-place editor with that letter already
    // entered, and the rest of the subject goes to the editor itself.
    QTest::keyClicks(page.control(), "L");
    ASSERT_TRUE(page.control()->input().isEditingSubject());
    QWidget* editor = page.control()->findChild<QWidget*>("InPlaceEditor");
    QTest::keyClicks(editor, "unch");
    QTest::keyClick(editor, Qt::Key_Return);
    auto events = page.store().events(at(2024, 2, 27, 0), at(2024, 2, 28, 0));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subject, "Lunch");
    EXPECT_EQ(events[0].start, at(2024, 2, 27, 12));
    // The new event lasts one 30-minute row, the default scale.
    EXPECT_EQ(events[0].end, at(2024, 2, 27, 12, 30));

    // Drag it a day on and an hour later.
    const QPoint from = page.centreOf("Lunch");
    // The offset between the two slot points, one day across and one hour down, is added to the
    // event's centre, so the event is grabbed away from its edges.
    const QPoint to = from + (page.timePoint(day(2024, 2, 28), 13 * 60) - page.timePoint(day(2024, 2, 27), 12 * 60));
    drag(page.control(), from, to);
    events = page.store().events(at(2024, 2, 26, 0), at(2024, 3, 2, 0));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].start, at(2024, 2, 28, 13));
    EXPECT_EQ(events[0].end, at(2024, 2, 28, 13, 30));
    page.control()->input().cancelInPlaceEdit();

    // Stretch its end by an hour from the bottom edge.
    const QRect box = page.boxOf("Lunch");
    // One pixel above the box's bottom edge is where a press grabs the end for resizing instead of
    // moving the event.
    const QPoint bottom(box.center().x(), box.bottom() - 1);
    // At the 30-minute scale two rows are one hour, so the end moves from 13:30 to 14:30 while the
    // start stays.
    const QPoint lower = bottom + QPoint(0, 2 * page.control()->content().rowHeight);
    drag(page.control(), bottom, lower);
    events = page.store().events(at(2024, 2, 26, 0), at(2024, 3, 2, 0));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].start, at(2024, 2, 28, 13));
    EXPECT_EQ(events[0].end, at(2024, 2, 28, 14, 30));
}
