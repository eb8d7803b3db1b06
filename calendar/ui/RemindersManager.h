// Watches a calendar's reminders and announces when the set of due reminders changes.
#pragma once
#include "CalendarEvent.h"

#include <QObject>
#include <QPointer>

#include <vector>

class QTimer;

namespace calui {

class CalendarControl;

class RemindersManager : public QObject {
    Q_OBJECT
public:
    explicit RemindersManager(CalendarControl* control);

    // Looks again now (also done every half minute while the control's reminders are enabled).
    void check();
    const std::vector<cal::CalendarEvent>& due() const { return m_due; }
    void dismiss(const cal::CalendarEvent& event);
    void dismissAll();
    void snooze(const cal::CalendarEvent& event, int minutes);

signals:
    // New reminders fell due, or the list changed.
    void remindersChanged();

private:
    CalendarControl* m_control;
    QTimer* m_timer;
    std::vector<cal::CalendarEvent> m_due;
};

}  // namespace calui
