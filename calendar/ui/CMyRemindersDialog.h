// The reminders window: the due reminders, with Dismiss, Dismiss All and Snooze.
#pragma once
#include "CalendarEvent.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QComboBox;
class QTreeWidget;

namespace calui {
class RemindersManager;
}

class CMyRemindersDialog : public QDialog {
    Q_OBJECT
public:
    CMyRemindersDialog();

    // Binds the window to a reminders manager; from then on each of its announcements shows
    // the list and raises this window (and only this one: a main window hidden in the tray
    // stays hidden).
    void attach(calui::RemindersManager* manager);
    // What Open does with the chosen reminder's event.
    void setOpenHandler(std::function<void(const cal::CalendarEvent&)> open) { m_open = std::move(open); }
    // The manager announced a change.
    void OnReminders();
    void refresh();

private:
    QPointer<calui::RemindersManager> m_manager;
    std::function<void(const cal::CalendarEvent&)> m_open;
    QTreeWidget* m_list;
    QComboBox* m_snooze;
};
