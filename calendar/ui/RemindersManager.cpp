// Reminders due now, checked on a timer on the GUI thread.
#include "RemindersManager.h"

#include "CalendarControl.h"
#include "Prompt.h"
#include "Reminders.h"

#include <QTimer>

namespace calui {

using namespace cal;

RemindersManager::RemindersManager(CalendarControl* control) : QObject(control), m_control(control)
{
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &RemindersManager::check);
    m_timer->start(30 * 1000);
}

void RemindersManager::check()
{
    if (!m_control->remindersEnabled() || !m_control->dataProvider())
        return;
    auto due = due_reminders(*m_control->dataProvider(), m_control->now());
    const auto same = [](const std::vector<CalendarEvent>& a, const std::vector<CalendarEvent>& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].id != b[i].id || a[i].start != b[i].start)
                return false;
        return true;
    };
    if (same(due, m_due))
        return;
    const bool grew = due.size() > m_due.size();
    m_due = std::move(due);
    if (grew || !m_due.empty())
        emit remindersChanged();
}

void RemindersManager::dismiss(const CalendarEvent& event)
{
    if (auto r = dismiss_reminder(*m_control->dataProvider(), event); !r)
        Prompt::error(nullptr, QString::fromStdString(r.error));
    m_due.clear();
    m_control->populate();
    check();
}

void RemindersManager::dismissAll()
{
    for (const CalendarEvent& e : std::vector<CalendarEvent>(m_due))
        dismiss_reminder(*m_control->dataProvider(), e);
    m_due.clear();
    m_control->populate();
}

void RemindersManager::snooze(const CalendarEvent& event, int minutes)
{
    if (auto r = snooze_reminder(*m_control->dataProvider(), event, m_control->now() + minutes); !r)
        Prompt::error(nullptr, QString::fromStdString(r.error));
    m_due.clear();
    check();
}

}  // namespace calui
