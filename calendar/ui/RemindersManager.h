// Watches a calendar's reminders and announces when reminders fall due. Due times are local
// wall-clock times; the wait until one is measured in real time, so a reminder across a
// daylight-saving change still comes at its wall-clock time.
#pragma once
#include "CalendarEvent.h"

#include <QDateTime>
#include <QObject>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <vector>

class CMyRemindersDialog;
class QTimer;

namespace calui {

class CalendarControl;

// The clock reminders go by; tests put a faster one in place.
class ReminderClock {
public:
    virtual ~ReminderClock() = default;
    virtual QDateTime now() const;
    // Real milliseconds from now until the wall-clock time `when` of the clock's zone.
    virtual qint64 msecsUntil(cal::Minutes when) const;
};

// The local date-time of a wall-clock minute in `zone`; a minute that a daylight-saving change
// skips becomes the first minute after the change.
QDateTime wall_clock_time(cal::Minutes t, const QTimeZone& zone);
// The wall-clock minute of a date-time in its own zone.
cal::Minutes wall_clock_minutes(const QDateTime& t);

class RemindersManager : public QObject {
    Q_OBJECT
public:
    explicit RemindersManager(CalendarControl* control);
    ~RemindersManager() override;

    // The reminders window: made once by openWindow, with what its Open does, and kept until
    // the manager goes; null before. From then on each announcement shows it.
    void openWindow(std::function<void(const cal::CalendarEvent&)> open);
    CMyRemindersDialog* window() const { return m_window.get(); }
    // Shows the window with the due reminders as they stand, when there is one.
    void showWindow();

    void setClock(std::shared_ptr<ReminderClock> clock);
    // Plays a reminder's sound file; the default starts the desktop's sound player, or beeps.
    using SoundPlayer = std::function<void(const QString& file)>;
    static SoundPlayer setSoundPlayer(SoundPlayer player);

    // Looks again now, and sets the timer for the next reminder (at most half a minute ahead,
    // so a changed system clock is noticed).
    void check();
    const std::vector<cal::CalendarEvent>& due() const { return m_due; }
    void dismiss(const cal::CalendarEvent& event);
    // Every listed reminder, as one change of the store: the calendar and the list are
    // refreshed, and the store written, once.
    void dismissAll();
    void snooze(const cal::CalendarEvent& event, int minutes);
    cal::Minutes now() const;

signals:
    // Reminders fell due, or the list of due reminders changed.
    void remindersChanged();

private:
    void afterChange();

    CalendarControl* m_control;
    QTimer* m_timer;
    std::shared_ptr<ReminderClock> m_clock;
    std::vector<cal::CalendarEvent> m_due;
    std::unique_ptr<CMyRemindersDialog> m_window;   // a window of its own, no parent
};

}  // namespace calui
