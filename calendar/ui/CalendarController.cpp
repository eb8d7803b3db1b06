// The date picker and the calendar view, in step.
#include "CalendarController.h"

#include "CDummy_FormView.h"
#include "CalendarControl.h"

#include <QTextCharFormat>

namespace calui {

using namespace cal;

CalendarController::CalendarController(QObject* parent) : QObject(parent) {}

void CalendarController::setCalendar(CalendarControl* control)
{
    m_control = control;
    // The hook already set is kept and run first, so an owner's own handler still fires and the
    // picker follows after it.
    auto previous = control->notifications().shownDaysChanged;
    control->notifications().shownDaysChanged = [this, previous] {
        if (previous)
            previous();
        syncPicker();
    };
    auto previousChange = control->notifications().eventsChanged;
    control->notifications().eventsChanged = [this, previousChange] {
        if (previousChange)
            previousChange();
        markBusyDays();
    };
}

void CalendarController::setDatePicker(DatePicker* picker)
{
    // Only the old picker's connections to this controller are cut, so it stops driving the
    // calendar.
    if (m_picker)
        disconnect(m_picker, nullptr, this, nullptr);
    m_picker = picker;
    if (!picker)
        return;
    connect(picker, &QCalendarWidget::selectionChanged, this, [this] {
        // m_syncing breaks the loop both ways: showDays fires shownDaysChanged, whose syncPicker
        // returns early, and syncPicker's own setSelectedDate emits selectionChanged, which
        // returns here.
        if (m_syncing || !m_control)
            return;
        const QDate d = m_picker->selectedDate();
        m_syncing = true;
        m_control->showDays(day_from_date(d.year(), d.month(), d.day()));
        m_syncing = false;
    });
    connect(picker, &QCalendarWidget::currentPageChanged, this, [this] { markBusyDays(); });
    syncPicker();
}

void CalendarController::syncPicker()
{
    if (!m_picker || !m_control || m_syncing)
        return;
    m_syncing = true;
    // The options count 1 Sunday to 7 Saturday and Qt counts 1 Monday to 7 Sunday, so 2 (Monday)
    // becomes 1, 7 (Saturday) becomes 6, and 1 maps to Qt::Sunday.
    const int first = m_control->options().firstDayOfWeek;   // 1 Sunday .. 7 Saturday
    m_picker->setFirstDayOfWeek(first == 1 ? Qt::Sunday : static_cast<Qt::DayOfWeek>(first - 1));
    const Date d = date_from_day(m_control->anchorDay());
    m_picker->setSelectedDate(QDate(d.year, d.month, d.day));
    m_syncing = false;
    markBusyDays();
}

void CalendarController::markBusyDays()
{
    if (!m_picker || !m_control || !m_control->dataProvider())
        return;
    // A null date clears every bold mark before the range is marked again.
    m_picker->setDateTextFormat(QDate(), QTextCharFormat());
    const int year = m_picker->yearShown(), month = m_picker->monthShown();
    // The range runs a week before the month's first day and two weeks past its last, to cover
    // days of the neighbouring months.
    const Day first = day_from_date(year, month, 1) - 7;
    const Day last = day_from_date(year, month, days_in_month(year, month)) + 14;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Each day an event touches is marked; end minus one keeps an event ending at midnight off the
    // next day (22:00 to 00:00 marks one day), and the max with start still marks a zero-length
    // event.
    for (const CalendarEvent& e : m_control->dataProvider()->events(start_of(first), start_of(last)))
        for (Day d = std::max(first, day_of(e.start)); d <= std::min(last, day_of(std::max(e.start, e.end - 1))); ++d) {
            const Date x = date_from_day(d);
            m_picker->setDateTextFormat(QDate(x.year, x.month, x.day), bold);
        }
}

}  // namespace calui
