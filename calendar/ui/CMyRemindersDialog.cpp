// The reminders window.
#include "CMyRemindersDialog.h"

#include "CalendarPainter.h"
#include "RemindersManager.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace cal;

// With no parent, the dialog is a top-level window of its own.
CMyRemindersDialog::CMyRemindersDialog() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("CMyRemindersDialog"));
    setWindowTitle(QStringLiteral("Reminders"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget;
    m_list->setHeaderLabels({QStringLiteral("Subject"), QStringLiteral("Start"), QStringLiteral("Due in")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    auto* dismissAll = new QPushButton(QStringLiteral("Dismiss &All"));
    auto* open = new QPushButton(QStringLiteral("&Open Item"));
    auto* dismiss = new QPushButton(QStringLiteral("&Dismiss"));
    dismissAll->setObjectName(QStringLiteral("DismissAll"));
    open->setObjectName(QStringLiteral("Open"));
    dismiss->setObjectName(QStringLiteral("Dismiss"));
    buttons->addWidget(dismissAll);
    buttons->addStretch();
    buttons->addWidget(open);
    buttons->addWidget(dismiss);
    layout->addLayout(buttons);
    auto* snoozeRow = new QHBoxLayout;
    m_snooze = new QComboBox;
    // Each choice carries its length in minutes as item data, and Snooze reads that data. Lengths
    // under an hour are labelled in minutes and the rest in whole hours, so 1440 is labelled as a
    // count of 24 hours.
    for (int m : {5, 10, 15, 30, 60, 120, 240, 1440})
        m_snooze->addItem(m < 60 ? calui::count_text(m, "minute") : calui::count_text(m / 60, "hour"), m);
    auto* snooze = new QPushButton(QStringLiteral("&Snooze"));
    snooze->setObjectName(QStringLiteral("Snooze"));
    m_snooze->setObjectName(QStringLiteral("SnoozeChoice"));
    m_list->setObjectName(QStringLiteral("DueList"));
    snoozeRow->addWidget(new QLabel(QStringLiteral("Click Snooze to be reminded again in:")));
    snoozeRow->addWidget(m_snooze);
    snoozeRow->addWidget(snooze);
    layout->addLayout(snoozeRow);
    resize(420, 260);

    // Maps the current row to the manager's due list by position. This holds because refresh adds
    // one row per due event, in that order. Returns null with no manager, no current row, or a row
    // past the end of the list.
    const auto current = [this]() -> const CalendarEvent* {
        const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
        if (!m_manager || row < 0 || row >= static_cast<int>(m_manager->due().size()))
            return nullptr;
        return &m_manager->due()[row];
    };
    connect(dismissAll, &QPushButton::clicked, this, [this] {
        if (m_manager)
            m_manager->dismissAll();
        // Every button refreshes afterwards, so the rows match the due list again before current()
        // is next used.
        refresh();
    });
    connect(dismiss, &QPushButton::clicked, this, [this, current] {
        if (const CalendarEvent* e = current())
            m_manager->dismiss(CalendarEvent(*e));
        refresh();
    });
    connect(open, &QPushButton::clicked, this, [this, current] {
        if (const CalendarEvent* e = current(); e && m_open)
            m_open(CalendarEvent(*e));
        refresh();
    });
    connect(snooze, &QPushButton::clicked, this, [this, current] {
        if (const CalendarEvent* e = current())
            m_manager->snooze(CalendarEvent(*e), m_snooze->currentData().toInt());
        refresh();
    });
}

void CMyRemindersDialog::attach(calui::RemindersManager* manager)
{
    m_manager = manager;
    // Centres the window on the primary screen's free area, using the window's current size; this
    // is skipped when no screen is known.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    connect(manager, &calui::RemindersManager::remindersChanged, this, &CMyRemindersDialog::OnReminders);
}

void CMyRemindersDialog::OnReminders()
{
    refresh();
    // The window is shown only when something is due. An empty list is refreshed, but the window
    // is not hidden.
    if (m_manager && !m_manager->due().empty()) {
        show();
        raise();
        activateWindow();
    }
}

void CMyRemindersDialog::refresh()
{
    // Cleared first, so a missing manager leaves an empty list.
    m_list->clear();
    if (!m_manager)
        return;
    for (const CalendarEvent& e : m_manager->due()) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::fromStdString(e.subject));
        item->setText(1, calui::date_text(day_of(e.start), "d MMM") + QLatin1Char(' ') + calui::time_text(e.start));
        // Minutes from the manager's clock to the start. With the start at 10:30 and now at 10:20
        // this is 10, shown as a count of 10 minutes; at 10:45 it is -15, shown as 15 minutes plus
        // " overdue"; when equal it shows "Now".
        const Minutes left = e.start - m_manager->now();
        item->setText(2, left > 0   ? calui::count_text(static_cast<int>(left), "minute")
                         : left < 0 ? calui::count_text(static_cast<int>(-left), "minute") + QStringLiteral(" overdue")
                                    : QStringLiteral("Now"));
    }
    // The first row becomes current, so Dismiss, Open and Snooze act on it without a click.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}
