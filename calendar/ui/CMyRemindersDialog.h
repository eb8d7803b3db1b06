// The reminders window: the due reminders, with Dismiss, Dismiss All and Snooze.
#pragma once
#include <QDialog>
#include <QPointer>

class QComboBox;
class QTreeWidget;

namespace calui {
class RemindersManager;
}

class CMyRemindersDialog : public QDialog {
    Q_OBJECT
public:
    CMyRemindersDialog();

    // Binds the window to a reminders manager; from then on each of its announcements
    // raises the main window and shows the list.
    void attach(calui::RemindersManager* manager, QWidget* mainWindow);
    // The manager announced a change.
    void OnReminders();
    void refresh();

private:
    QPointer<calui::RemindersManager> m_manager;
    QPointer<QWidget> m_mainWindow;
    QTreeWidget* m_list;
    QComboBox* m_snooze;
};
