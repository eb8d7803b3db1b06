// The event dialog in add and edit mode: subject, location, times, all day, label, busy status,
// importance, reminder, private, meeting, body and the series' recurrence.
#pragma once
#include "CalendarEvent.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTimeEdit;

namespace calui {

class CalendarControl;

class EventPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    // Add mode (`add`, no event): a new event in the control's selected time. Edit mode: `event`
    // as shown (a single event, an occurrence or exception, or a series' master).
    EventPropertiesDialog(CalendarControl* control, bool add, QWidget* parent,
                          std::optional<cal::CalendarEvent> event);

    bool isAddMode() const { return m_add; }
    // The event and pattern the fields hold now.
    cal::CalendarEvent event() const;
    const std::optional<cal::RecurrencePattern>& pattern() const { return m_pattern; }
    void setPattern(std::optional<cal::RecurrencePattern> pattern);

    // Validates and writes the event to the control's store; stays open on a refusal.
    void accept() override;

    // Opens an event of the control for editing: for an occurrence first asks whether the
    // occurrence or the whole series is meant. Returns the dialog's result (0 when cancelled).
    static int editEvent(CalendarControl* control, QWidget* parent, const cal::CalendarEvent& event);
    // Opens the dialog in add mode.
    static int addEvent(CalendarControl* control, QWidget* parent);

private:
    void makeFields();
    void editRecurrence();
    void showTimes();

    CalendarControl* m_control;
    bool m_add;
    cal::CalendarEvent m_event;
    std::optional<cal::RecurrencePattern> m_pattern;
    QLineEdit* m_subject;
    QLineEdit* m_location;
    QComboBox* m_label;
    QDateEdit* m_startDate;
    QTimeEdit* m_startTime;
    QDateEdit* m_endDate;
    QTimeEdit* m_endTime;
    QCheckBox* m_allDay;
    QCheckBox* m_reminder;
    QComboBox* m_reminderLead;
    QComboBox* m_busy;
    QComboBox* m_importance;
    QCheckBox* m_private;
    QCheckBox* m_meeting;
    QPlainTextEdit* m_body;
    QWidget* m_recurrenceText;
    // What the fields showed when the dialog opened. A field shows a value as Qt can: a text
    // that is not UTF-8, a body's line breaks and non-breaking spaces, a number none of the
    // choices lists. A field the user leaves as it was shown keeps the event's own value.
    struct Shown {
        QString subject;
        QString location;
        QString body;
        int label = 0;
        int busy = 0;
        int importance = 0;
    } m_shown;
};

}  // namespace calui
