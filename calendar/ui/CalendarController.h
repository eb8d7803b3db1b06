// Keeps the date picker and the calendar's shown days in step, both ways.
#pragma once
#include <QObject>
#include <QPointer>

namespace calui {

class CalendarControl;
class DatePicker;

class CalendarController : public QObject {
    Q_OBJECT
public:
    explicit CalendarController(QObject* parent = nullptr);

    void setCalendar(CalendarControl* control);
    void setDatePicker(DatePicker* picker);
    DatePicker* datePicker() const { return m_picker; }

    // Puts the calendar's anchor day and first day of the week into the picker, and marks the
    // days of the picker's month that hold events in bold.
    void syncPicker();

private:
    void markBusyDays();

    QPointer<CalendarControl> m_control;
    QPointer<DatePicker> m_picker;
    bool m_syncing = false;
};

}  // namespace calui
