// Reminders due now, checked on a timer on the GUI thread.
#include "RemindersManager.h"

#include "CMyRemindersDialog.h"
#include "CalendarControl.h"
#include "Prompt.h"
#include "Reminders.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

namespace calui {

using namespace cal;

namespace {

// The longest the timer ever waits, in milliseconds (30 s); check clamps every wait to it, so a
// change of the system clock or of the store is seen within half a minute.
constexpr int LongestWait = 30 * 1000;

// Tries each player in turn and stops at the first that is found on the search path and starts
// detached; when the file is not a regular file, or no player starts, it beeps instead.
void play_with_desktop(const QString& file)
{
    if (QFileInfo(file).isFile())
        for (const char* player : {"paplay", "pw-play", "aplay"}) {
            const QString program = QStandardPaths::findExecutable(QString::fromLatin1(player));
            // A full path, so a name that starts with '-' never reads as one of the player's options.
            if (!program.isEmpty() && QProcess::startDetached(program, {QFileInfo(file).absoluteFilePath()}))
                return;
        }
    QApplication::beep();
}

// A function-local static made on first use and shared by every manager, so setSoundPlayer changes
// the sound for all of them at once.
RemindersManager::SoundPlayer& sound_player()
{
    static RemindersManager::SoundPlayer player = play_with_desktop;
    return player;
}

// Two due entries are the same reminder only when id, state and both starts match; an occurrence
// moved to another start therefore counts as fresh and sounds again.
bool same_reminder(const CalendarEvent& a, const CalendarEvent& b)
{
    return a.id == b.id && a.state == b.state && a.originalStart == b.originalStart && a.start == b.start;
}

}  // namespace

QDateTime ReminderClock::now() const { return QDateTime::currentDateTime(); }

qint64 ReminderClock::msecsUntil(Minutes when) const
{
    const QDateTime n = now();
    // Measured from now, in now's own zone; negative once the minute has passed, which check
    // clamps to 0.
    return n.msecsTo(wall_clock_time(when, n.timeZone()));
}

QDateTime wall_clock_time(Minutes t, const QTimeZone& zone)
{
    const Date d = date_from_day(day_of(t));
    const int m = minute_of_day(t);
    const QDate date(d.year, d.month, d.day);
    const QTime time(m / 60, m % 60);
    const QDateTime local(date, time, zone);
    // Qt may shift a local time that does not exist, so the date and time are compared with what
    // was asked to detect a skipped minute.
    if (local.isValid() && local.date() == date && local.time() == time)
        return local;
    // A minute that a change of the clocks skips: the moment the clocks jump past it.
    const QDateTime before = QDateTime(date, time, QTimeZone::utc()).addSecs(-14 * 3600);
    const QTimeZone::OffsetData change = zone.nextTransition(before);
    if (change.atUtc.isValid())
        return change.atUtc.toTimeZone(zone);
    // The zone knows no transition: the minute is read as UTC and shown in the zone.
    return QDateTime(date, time, QTimeZone::utc()).toTimeZone(zone);
}

Minutes wall_clock_minutes(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime time = t.time();
    // Seconds and milliseconds are dropped, so 09:14:59 is minute 09:14.
    return at(d.year(), d.month(), d.day(), time.hour(), time.minute());
}

RemindersManager::RemindersManager(CalendarControl* control)
    : QObject(control), m_control(control), m_clock(std::make_shared<ReminderClock>())
{
    m_timer = new QTimer(this);
    // Single shot: each check restarts the timer with the wait it works out, so only one check is
    // ever pending.
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &RemindersManager::check);
    m_timer->start(LongestWait);
}

RemindersManager::~RemindersManager() = default;

void RemindersManager::openWindow(std::function<void(const CalendarEvent&)> open)
{
    // The window is made once; later calls keep the first open handler.
    if (m_window)
        return;
    m_window = std::make_unique<CMyRemindersDialog>();
    m_window->attach(this);
    m_window->setOpenHandler(std::move(open));
    check();
}

void RemindersManager::showWindow()
{
    if (!m_window)
        return;
    m_window->refresh();
    m_window->showNormal();
}

void RemindersManager::setClock(std::shared_ptr<ReminderClock> clock)
{
    m_clock = std::move(clock);
    check();
}

RemindersManager::SoundPlayer RemindersManager::setSoundPlayer(SoundPlayer player)
{
    // Returns the replaced player so a caller can put it back; an empty player restores the
    // desktop default.
    SoundPlayer previous = std::move(sound_player());
    sound_player() = player ? std::move(player) : SoundPlayer(play_with_desktop);
    return previous;
}

Minutes RemindersManager::now() const { return wall_clock_minutes(m_clock->now()); }

void RemindersManager::check()
{
    CalendarStore* store = m_control->dataProvider();
    // With reminders off or no store, m_due is left as it is and another look comes in 30 s.
    if (!m_control->remindersEnabled() || !store) {
        m_timer->start(LongestWait);
        return;
    }
    const Minutes current = now();
    std::vector<CalendarEvent> due = due_reminders(*store, current);
    std::vector<const CalendarEvent*> fresh;
    for (const CalendarEvent& e : due)
        if (std::none_of(m_due.begin(), m_due.end(), [&](const CalendarEvent& old) { return same_reminder(old, e); }))
            fresh.push_back(&e);
    // A shorter list with nothing fresh, e.g. after a dismissal, still counts as a change and is
    // announced.
    const bool changed = !fresh.empty() || due.size() != m_due.size();
    m_due = std::move(due);
    if (changed) {
        // Only fresh reminders with a sound file play, so one already announced stays silent on
        // later checks.
        for (const CalendarEvent& e : m_due)
            if (!e.reminderSound.empty() &&
                std::any_of(fresh.begin(), fresh.end(), [&](const CalendarEvent* f) { return same_reminder(*f, e); }))
                sound_player()(QString::fromStdString(e.reminderSound));
        emit remindersChanged();
    }

    qint64 wait = LongestWait;
    if (const std::optional<Minutes> next = next_reminder_time(*store, current))
        wait = std::clamp<qint64>(m_clock->msecsUntil(*next), 0, LongestWait);
    m_timer->start(static_cast<int>(wait));
}

void RemindersManager::afterChange()
{
    // The store changed, so the calendar is repopulated before due reminders are read again.
    m_control->populate();
    check();
}

void RemindersManager::dismiss(const CalendarEvent& event)
{
    // A failed dismissal shows its error, but the calendar and the list are refreshed all the
    // same.
    if (auto r = dismiss_reminder(*m_control->dataProvider(), event); !r)
        Prompt::error(nullptr, QString::fromStdString(r.error));
    afterChange();
}

void RemindersManager::dismissAll()
{
    if (auto r = dismiss_reminders(*m_control->dataProvider(), m_due); !r)
        Prompt::error(nullptr, QString::fromStdString(r.error));
    afterChange();
}

void RemindersManager::snooze(const CalendarEvent& event, int minutes)
{
    // Counted from the clock's current wall-clock minute: snoozing 5 minutes at 09:14 sets 09:19.
    if (auto r = snooze_reminder(*m_control->dataProvider(), event, now() + minutes); !r)
        Prompt::error(nullptr, QString::fromStdString(r.error));
    afterChange();
}

}  // namespace calui
