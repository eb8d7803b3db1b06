// The event dialog: fields, validation, and writing through the control's store.
#include "EventPropertiesDialog.h"

#include "CalendarControl.h"
#include "CalendarPainter.h"
#include "DialogRunner.h"
#include "Prompt.h"
#include "RecurrenceDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace calui {

using namespace cal;

namespace {

QDate qdate(Day d)
{
    const Date x = date_from_day(d);
    return QDate(x.year, x.month, x.day);
}
Minutes minutes_of(const QDate& d, const QTime& t)
{
    return at(d.year(), d.month(), d.day(), t.hour(), t.minute());
}

QString describe(const RecurrencePattern& p)
{
    static const char* const kinds[] = {"", "Daily", "Weekly", "Monthly", "Monthly", "Yearly", "Yearly"};
    QString s = QStringLiteral("Occurs %1 from %2").arg(QString::fromLatin1(kinds[static_cast<int>(p.type)]).toLower(),
                                                         date_text(p.patternStart, "d MMM yyyy"));
    if (p.endKind == EndKind::ByDate)
        s += QStringLiteral(" until %1").arg(date_text(p.patternEnd, "d MMM yyyy"));
    else if (p.endKind == EndKind::AfterCount)
        s += QStringLiteral(", %1 times").arg(p.occurrences);
    return s;
}

constexpr int LeadMinutes[] = {0, 5, 10, 15, 30, 60, 120, 180, 240, 480, 720, 1440, 2880, 10080};

}  // namespace

EventPropertiesDialog::EventPropertiesDialog(CalendarControl* control, bool add, QWidget* parent,
                                             std::optional<CalendarEvent> event)
    : QDialog(parent), m_control(control), m_add(add)
{
    setObjectName(QStringLiteral("EventPropertiesDialog"));
    if (event) {
        m_event = *event;
    } else {
        // A new event: the selected time, or the next whole hour of the shown day.
        const auto selected = control->selectedTime();
        if (selected) {
            m_event.start = selected->start;
            m_event.end = selected->end;
            m_event.allDay = control->selectedTimeAllDay();
        } else {
            const Minutes now = control->now();
            m_event.start = start_of(control->anchorDay()) + (minute_of_day(now) / 60 + 1) % 24 * 60;
            m_event.end = m_event.start + 30;
        }
    }
    if (!add && m_event.state == RecurrenceState::Master && control->dataProvider())
        if (auto stored = control->dataProvider()->storedEvent(m_event.id))
            m_pattern = stored->pattern;
    setWindowTitle(add ? QStringLiteral("New Event")
                       : QStringLiteral("%1 - Event").arg(QString::fromStdString(m_event.subject)));

    auto* form = new QFormLayout;
    // Fields take the width the dialog has, whatever the style's habit.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_subject = new QLineEdit(QString::fromStdString(m_event.subject));
    m_subject->setObjectName(QStringLiteral("Subject"));
    m_location = new QLineEdit(QString::fromStdString(m_event.location));
    m_location->setObjectName(QStringLiteral("Location"));
    m_label = new QComboBox;
    m_label->setObjectName(QStringLiteral("Label"));
    const auto& labels = calendar_labels();
    for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
        QPixmap swatch(12, 12);
        swatch.fill(label_colour(i));
        m_label->addItem(QIcon(swatch), QString::fromLatin1(labels[i].name), i);
    }
    m_label->setCurrentIndex(std::clamp(m_event.label, 0, static_cast<int>(labels.size()) - 1));
    form->addRow(QStringLiteral("&Subject:"), m_subject);
    form->addRow(QStringLiteral("&Location:"), m_location);
    form->addRow(QStringLiteral("La&bel:"), m_label);

    m_startDate = new QDateEdit(qdate(day_of(m_event.start)));
    m_startDate->setObjectName(QStringLiteral("StartDate"));
    m_startDate->setCalendarPopup(true);
    m_startTime = new QTimeEdit(QTime(minute_of_day(m_event.start) / 60, minute_of_day(m_event.start) % 60));
    m_startTime->setObjectName(QStringLiteral("StartTime"));
    m_startTime->setDisplayFormat(QStringLiteral("HH:mm"));
    // An all-day event ends at midnight; the dialog shows its last day.
    const Minutes shownEnd = m_event.allDay && m_event.end > m_event.start ? m_event.end - MinutesPerDay : m_event.end;
    m_endDate = new QDateEdit(qdate(day_of(shownEnd)));
    m_endDate->setObjectName(QStringLiteral("EndDate"));
    m_endDate->setCalendarPopup(true);
    m_endTime = new QTimeEdit(QTime(minute_of_day(m_event.end) / 60, minute_of_day(m_event.end) % 60));
    m_endTime->setObjectName(QStringLiteral("EndTime"));
    m_endTime->setDisplayFormat(QStringLiteral("HH:mm"));
    m_allDay = new QCheckBox(QStringLiteral("All da&y event"));
    m_allDay->setObjectName(QStringLiteral("AllDay"));
    m_allDay->setChecked(m_event.allDay);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(m_startDate);
    startRow->addWidget(m_startTime);
    startRow->addWidget(m_allDay);
    startRow->addStretch();
    auto* endRow = new QHBoxLayout;
    endRow->addWidget(m_endDate);
    endRow->addWidget(m_endTime);
    endRow->addStretch();
    form->addRow(QStringLiteral("Start time:"), startRow);
    form->addRow(QStringLiteral("End time:"), endRow);
    connect(m_allDay, &QCheckBox::toggled, this, [this] { showTimes(); });

    auto* recurrenceRow = new QHBoxLayout;
    auto* recurrence = new QPushButton(QStringLiteral("&Recurrence..."));
    recurrence->setObjectName(QStringLiteral("Recurrence"));
    recurrence->setEnabled(m_event.state == RecurrenceState::Normal || m_event.state == RecurrenceState::Master);
    auto* recurrenceText = new QLabel;
    recurrenceText->setObjectName(QStringLiteral("RecurrenceText"));
    // A long description wraps rather than widening the dialog.
    recurrenceText->setWordWrap(true);
    recurrenceText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_recurrenceText = recurrenceText;
    recurrenceRow->addWidget(recurrence);
    recurrenceRow->addWidget(recurrenceText, 1);
    form->addRow(QString(), recurrenceRow);
    connect(recurrence, &QPushButton::clicked, this, [this] { editRecurrence(); });

    m_reminder = new QCheckBox(QStringLiteral("Re&minder:"));
    m_reminder->setObjectName(QStringLiteral("Reminder"));
    m_reminder->setChecked(m_event.reminder);
    m_reminderLead = new QComboBox;
    m_reminderLead->setObjectName(QStringLiteral("ReminderLead"));
    for (int m : LeadMinutes)
        m_reminderLead->addItem(m < 60     ? count_text(m, "minute")
                                : m < 1440  ? count_text(m / 60, "hour")
                                : m < 10080 ? count_text(m / 1440, "day")
                                            : count_text(m / 10080, "week"),
                                m);
    {
        const int i = m_reminderLead->findData(m_event.reminderMinutes);
        if (i >= 0)
            m_reminderLead->setCurrentIndex(i);
        else {
            m_reminderLead->addItem(count_text(m_event.reminderMinutes, "minute"), m_event.reminderMinutes);
            m_reminderLead->setCurrentIndex(m_reminderLead->count() - 1);
        }
    }
    m_busy = new QComboBox;
    m_busy->setObjectName(QStringLiteral("BusyStatus"));
    for (const char* s : {"Free", "Tentative", "Busy", "Out of Office"})
        m_busy->addItem(QString::fromLatin1(s));
    m_busy->setCurrentIndex(std::clamp(m_event.busyStatus, 0, 3));
    m_importance = new QComboBox;
    m_importance->setObjectName(QStringLiteral("Importance"));
    for (const char* s : {"Low", "Normal", "High"})
        m_importance->addItem(QString::fromLatin1(s));
    m_importance->setCurrentIndex(std::clamp(m_event.importance, 0, 2));
    auto* reminderRow = new QHBoxLayout;
    reminderRow->addWidget(m_reminder);
    reminderRow->addWidget(m_reminderLead);
    // The "&" of these labels is the mnemonic of the field beside them.
    auto* busyLabel = new QLabel(QStringLiteral("Show time &as:"));
    busyLabel->setBuddy(m_busy);
    reminderRow->addWidget(busyLabel);
    reminderRow->addWidget(m_busy);
    reminderRow->addStretch();
    form->addRow(QString(), reminderRow);
    m_private = new QCheckBox(QStringLiteral("&Private"));
    m_private->setObjectName(QStringLiteral("Private"));
    m_private->setChecked(m_event.isPrivate);
    m_meeting = new QCheckBox(QStringLiteral("M&eeting"));
    m_meeting->setObjectName(QStringLiteral("Meeting"));
    m_meeting->setChecked(m_event.meeting);
    auto* flagsRow = new QHBoxLayout;
    auto* importanceLabel = new QLabel(QStringLiteral("&Importance:"));
    importanceLabel->setBuddy(m_importance);
    flagsRow->addWidget(importanceLabel);
    flagsRow->addWidget(m_importance);
    flagsRow->addWidget(m_private);
    flagsRow->addWidget(m_meeting);
    flagsRow->addStretch();
    form->addRow(QString(), flagsRow);

    m_body = new QPlainTextEdit(QString::fromStdString(m_event.body));
    m_body->setObjectName(QStringLiteral("Body"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_body, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(sizeHint().expandedTo(QSize(520, 440)));
    setPattern(m_pattern);
    showTimes();
}

void EventPropertiesDialog::showTimes()
{
    const bool timed = !m_allDay->isChecked() && !m_pattern;
    m_startTime->setVisible(!m_allDay->isChecked());
    m_endTime->setVisible(!m_allDay->isChecked());
    m_startDate->setEnabled(!m_pattern);
    m_endDate->setEnabled(!m_pattern);
    m_startTime->setEnabled(timed);
    m_endTime->setEnabled(timed);
}

void EventPropertiesDialog::setPattern(std::optional<RecurrencePattern> pattern)
{
    m_pattern = std::move(pattern);
    static_cast<QLabel*>(m_recurrenceText)->setText(m_pattern ? describe(*m_pattern) : QString());
    if (m_pattern) {
        const Minutes start = start_of(m_pattern->patternStart) + m_pattern->startTime;
        const Minutes end = start + m_pattern->durationMinutes;
        m_startDate->setDate(qdate(day_of(start)));
        m_startTime->setTime(QTime(minute_of_day(start) / 60, minute_of_day(start) % 60));
        m_endDate->setDate(qdate(day_of(end)));
        m_endTime->setTime(QTime(minute_of_day(end) / 60, minute_of_day(end) % 60));
    }
    if (m_allDay)
        showTimes();
}

void EventPropertiesDialog::editRecurrence()
{
    const CalendarEvent current = event();
    RecurrenceDialog dialog(m_pattern, current.start, current.end, this);
    if (run_dialog(dialog) != QDialog::Accepted)
        return;
    if (dialog.removed())
        setPattern(std::nullopt);
    else {
        RecurrencePattern p = dialog.pattern();
        if (m_pattern)
            p.exceptions = m_pattern->exceptions;
        p.id = m_pattern ? m_pattern->id : 0;
        setPattern(p);
    }
}

CalendarEvent EventPropertiesDialog::event() const
{
    CalendarEvent e = m_event;
    e.subject = m_subject->text().toStdString();
    e.location = m_location->text().toStdString();
    e.label = m_label->currentData().toInt();
    e.allDay = m_allDay->isChecked();
    if (e.allDay) {
        e.start = minutes_of(m_startDate->date(), QTime(0, 0));
        e.end = minutes_of(m_endDate->date(), QTime(0, 0)) + MinutesPerDay;
    } else {
        e.start = minutes_of(m_startDate->date(), m_startTime->time());
        e.end = minutes_of(m_endDate->date(), m_endTime->time());
    }
    e.reminder = m_reminder->isChecked();
    e.reminderMinutes = m_reminderLead->currentData().toInt();
    e.busyStatus = m_busy->currentIndex();
    e.importance = m_importance->currentIndex();
    e.isPrivate = m_private->isChecked();
    e.meeting = m_meeting->isChecked();
    e.body = m_body->toPlainText().toStdString();
    return e;
}

void EventPropertiesDialog::accept()
{
    CalendarStore* store = m_control->dataProvider();
    if (!store) {
        Prompt::error(this, QStringLiteral("The calendar has no open store."));
        return;
    }
    CalendarEvent e = event();
    if (e.end < e.start) {
        Prompt::error(this, QStringLiteral("The end time you entered occurs before the start time."));
        return;
    }
    e.modified = m_control->now();
    StoreResult result;
    if (m_add) {
        e.created = e.modified;
        StoredEvent stored{e, m_pattern};
        if (m_pattern && e.allDay) {
            stored.pattern->startTime = 0;
            stored.pattern->durationMinutes = static_cast<int>(e.end - e.start);
        }
        result = store->addEvent(stored);
        m_event = stored.event;
    } else if (e.state == RecurrenceState::Occurrence || e.state == RecurrenceState::Exception) {
        result = store->changeEvent(e);
    } else {
        result = store->changeSeries(StoredEvent{e, m_pattern});
    }
    if (!result) {
        Prompt::error(this, QString::fromStdString(result.error));
        return;
    }
    m_control->populate();
    if (m_control->notifications().eventsChanged)
        m_control->notifications().eventsChanged();
    QDialog::accept();
}

int EventPropertiesDialog::editEvent(CalendarControl* control, QWidget* parent, const CalendarEvent& event)
{
    CalendarEvent target = event;
    if (event.state == RecurrenceState::Occurrence || event.state == RecurrenceState::Exception) {
        const auto answer = Prompt::current().message(
            parent, QApplication::applicationDisplayName(),
            QStringLiteral("\"%1\" is a recurring event.\n\nYes opens this occurrence; No opens the series.")
                .arg(QString::fromStdString(event.subject)),
            Prompt::Icon::Question, Prompt::Buttons::YesNoCancel);
        if (answer == Prompt::Answer::Cancel)
            return 0;
        if (answer == Prompt::Answer::No) {
            auto stored = control->dataProvider() ? control->dataProvider()->storedEvent(event.id) : std::nullopt;
            if (!stored)
                return 0;
            target = stored->event;
        }
    }
    EventPropertiesDialog dialog(control, false, parent, target);
    return run_dialog(dialog);
}

int EventPropertiesDialog::addEvent(CalendarControl* control, QWidget* parent)
{
    EventPropertiesDialog dialog(control, true, parent, std::nullopt);
    return run_dialog(dialog);
}

}  // namespace calui
