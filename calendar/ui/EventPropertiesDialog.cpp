// The event dialog: fields, validation, and writing through the control's store.
#include "EventPropertiesDialog.h"

#include "CalendarControl.h"
#include "CalendarPainter.h"
#include "DialogRows.h"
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

// Goes through the calendar's own Date so the QDate has the same year, month and day as the Day.
QDate qdate(Day d)
{
    const Date x = date_from_day(d);
    return QDate(x.year, x.month, x.day);
}
// Combines a date field and a time field into the calendar's minute count through at().
Minutes minutes_of(const QDate& d, const QTime& t)
{
    return at(d.year(), d.month(), d.day(), t.hour(), t.minute());
}

// Produces text such as "Occurs weekly from 4 Mar 2024, 10 times": the kind word is picked by the
// type's numeric value, lowercased, then the end clause is added only for a by-date or after-count
// end.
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

// Reminder leads offered in minutes, from none up to 10080 (one week); lead_choice turns each into
// a minute, hour, day or week count.
constexpr int LeadMinutes[] = {0, 5, 10, 15, 30, 60, 120, 180, 240, 480, 720, 1440, 2880, 10080};

// A new event: the selected time, or the next whole hour of the shown day.
CalendarEvent new_event(const CalendarControl& control)
{
    // All fields start at their defaults; only the time and all-day flag are filled from the
    // control.
    CalendarEvent e;
    if (const auto selected = control.selectedTime()) {
        e.start = selected->start;
        e.end = selected->end;
        e.allDay = control.selectedTimeAllDay();
    } else {
        const Minutes now = control.now();
        // Next whole hour on the anchor day: at 14:35 this gives 14 + 1 = 15, so 900 minutes past
        // the day's start (15:00); at 23:10 the % 24 wraps it to 0, midnight at the start of the
        // same day.
        e.start = start_of(control.anchorDay()) + (minute_of_day(now) / 60 + 1) % 24 * 60;
        e.end = e.start + 30;
    }
    return e;
}

// Only the minute of the day is shown; the date part of `t` is dropped.
QTime qtime(Minutes t) { return QTime(minute_of_day(t) / 60, minute_of_day(t) % 60); }

QDateEdit* date_field(const char* name, Day day)
{
    auto* d = named(new QDateEdit(qdate(day)), name);
    d->setCalendarPopup(true);
    return d;
}
QTimeEdit* time_field(const char* name, Minutes t)
{
    auto* e = named(new QTimeEdit(qtime(t)), name);
    e->setDisplayFormat(QStringLiteral("HH:mm"));
    return e;
}
QCheckBox* check_box(const char* caption, const char* name, bool checked)
{
    auto* b = named(new QCheckBox(QString::fromLatin1(caption)), name);
    b->setChecked(checked);
    return b;
}
// The stored index is clamped, so a value beyond the list shows its last item and a negative one
// its first.
QComboBox* choice(const char* name, std::initializer_list<const char*> items, int current)
{
    auto* box = named(new QComboBox, name);
    for (const char* s : items)
        box->addItem(QString::fromLatin1(s));
    box->setCurrentIndex(std::clamp(current, 0, static_cast<int>(items.size()) - 1));
    return box;
}

// The labels with a swatch of their colour.
QComboBox* label_choice(int current)
{
    // Each item carries its label index as data, which event() reads back when the user picks
    // another label.
    auto* box = named(new QComboBox, "Label");
    const auto& labels = calendar_labels();
    for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
        QPixmap swatch(12, 12);
        swatch.fill(label_colour(i));
        box->addItem(QIcon(swatch), QString::fromLatin1(labels[i].name), i);
    }
    box->setCurrentIndex(std::clamp(current, 0, static_cast<int>(labels.size()) - 1));
    return box;
}

// The usual reminder leads, and the event's own when it is none of them.
QComboBox* lead_choice(int minutes)
{
    auto* box = named(new QComboBox, "ReminderLead");
    // Thresholds pick the largest whole unit: 45 stays minutes, 120 becomes 2 hours, 2880 becomes
    // 2 days, 10080 becomes 1 week; the item data keeps the exact minutes.
    for (int m : LeadMinutes)
        box->addItem(m < 60     ? count_text(m, "minute")
                     : m < 1440  ? count_text(m / 60, "hour")
                     : m < 10080 ? count_text(m / 1440, "day")
                                 : count_text(m / 10080, "week"),
                     m);
    const int i = box->findData(minutes);
    // A lead not in the list, say 90, is appended as a count of minutes and selected, so the
    // event's value survives the dialog unchanged.
    if (i >= 0)
        box->setCurrentIndex(i);
    else {
        box->addItem(count_text(minutes, "minute"), minutes);
        box->setCurrentIndex(box->count() - 1);
    }
    return box;
}

}  // namespace

// Without an event, new_event fills m_event from the control's selection or the coming hour;
// m_event must be set before makeFields reads it.
EventPropertiesDialog::EventPropertiesDialog(CalendarControl* control, bool add, QWidget* parent,
                                             std::optional<CalendarEvent> event)
    : QDialog(parent), m_control(control), m_add(add), m_event(event ? *event : new_event(*control))
{
    setObjectName(QStringLiteral("EventPropertiesDialog"));
    // Only an edited series master loads its pattern from the store; occurrences, exceptions and
    // new events start with none.
    if (!add && m_event.state == RecurrenceState::Master && control->dataProvider())
        if (auto stored = control->dataProvider()->storedEvent(m_event.id))
            m_pattern = stored->pattern;
    setWindowTitle(add ? QStringLiteral("New Event")
                       : QStringLiteral("%1 - Event").arg(QString::fromStdString(m_event.subject)));
    makeFields();
    auto* recurrence = named(new QPushButton(QStringLiteral("&Recurrence...")), "Recurrence");
    // Occurrences and exceptions cannot change the series' pattern from here.
    recurrence->setEnabled(m_event.state == RecurrenceState::Normal || m_event.state == RecurrenceState::Master);
    auto* recurrenceText = named(new QLabel, "RecurrenceText");
    // A long description wraps rather than widening the dialog.
    recurrenceText->setWordWrap(true);
    recurrenceText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_recurrenceText = recurrenceText;

    // A row is a field beside its caption, or captions and fields side by side.
    struct FormRow {
        const char* caption;
        RowCells cells;
    };
    // A caption of nullptr leaves the form's label column empty; the recurrence text takes stretch
    // 1 so it fills the rest of its row.
    const FormRow rows[] = {
        {"&Subject:", {m_subject}},
        {"&Location:", {m_location}},
        {"La&bel:", {m_label}},
        {"Start time:", {m_startDate, m_startTime, m_allDay}},
        {"End time:", {m_endDate, m_endTime}},
        {nullptr, {recurrence, {recurrenceText, 1}}},
        {nullptr, {m_reminder, m_reminderLead, "Show time &as:", m_busy}},
        {nullptr, {"&Importance:", m_importance, m_private, m_meeting}},
    };
    auto* form = new QFormLayout;
    // Fields take the width the dialog has, whatever the style's habit.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const FormRow& row : rows) {
        const QString caption = row.caption ? QString::fromLatin1(row.caption) : QString();
        // A single-cell row is added as its field directly, so every one-cell row in `rows` must
        // hold a field, not a caption or layout.
        if (row.cells.size() == 1) {
            form->addRow(caption, row.cells.front().field);
            continue;
        }
        auto* cells = new QHBoxLayout;
        add_cells(cells, row.cells);
        form->addRow(caption, cells);
    }
    connect(m_allDay, &QCheckBox::toggled, this, [this] { showTimes(); });
    connect(recurrence, &QPushButton::clicked, this, [this] { editRecurrence(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // The body gets the spare height of the dialog.
    layout->addWidget(m_body, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The dialog is at least 520 by 440, larger if the fields need it.
    resize(sizeHint().expandedTo(QSize(520, 440)));
    // Runs after the layout so a loaded pattern overwrites the date and time fields and shows its
    // description; showTimes then sets their visibility and enabled state.
    setPattern(m_pattern);
    showTimes();
}

void EventPropertiesDialog::makeFields()
{
    const CalendarEvent& e = m_event;
    m_subject = named(new QLineEdit(QString::fromStdString(e.subject)), "Subject");
    m_location = named(new QLineEdit(QString::fromStdString(e.location)), "Location");
    m_label = label_choice(e.label);
    m_startDate = date_field("StartDate", day_of(e.start));
    m_startTime = time_field("StartTime", e.start);
    // An all-day event ends at midnight; the dialog shows its last day.
    const Minutes shownEnd = e.allDay && e.end > e.start ? e.end - MinutesPerDay : e.end;
    m_endDate = date_field("EndDate", day_of(shownEnd));
    m_endTime = time_field("EndTime", e.end);
    m_allDay = check_box("All da&y event", "AllDay", e.allDay);
    m_reminder = check_box("Re&minder:", "Reminder", e.reminder);
    m_reminderLead = lead_choice(e.reminderMinutes);
    m_busy = choice("BusyStatus", {"Free", "Tentative", "Busy", "Out of Office"}, e.busyStatus);
    m_importance = choice("Importance", {"Low", "Normal", "High"}, e.importance);
    m_private = check_box("&Private", "Private", e.isPrivate);
    m_meeting = check_box("M&eeting", "Meeting", e.meeting);
    m_body = named(new QPlainTextEdit(QString::fromStdString(e.body)), "Body");
    // Taken right after the fields are filled, so event() can tell which fields the user left
    // alone.
    m_shown = {m_subject->text(),       m_location->text(),     m_body->toPlainText(),
               m_label->currentIndex(), m_busy->currentIndex(), m_importance->currentIndex()};
}

void EventPropertiesDialog::showTimes()
{
    // With a pattern the dates and times come from it, so they are read-only here; time fields are
    // hidden for all-day events.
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
        // The pattern's first occurrence: its start day plus its start minute, and the end after
        // its duration, which may fall on the next day.
        const Minutes start = start_of(m_pattern->patternStart) + m_pattern->startTime;
        const Minutes end = start + m_pattern->durationMinutes;
        m_startDate->setDate(qdate(day_of(start)));
        m_startTime->setTime(QTime(minute_of_day(start) / 60, minute_of_day(start) % 60));
        m_endDate->setDate(qdate(day_of(end)));
        m_endTime->setTime(QTime(minute_of_day(end) / 60, minute_of_day(end) % 60));
    }
    // The constructor calls this only after makeFields, so the check box exists by then.
    if (m_allDay)
        showTimes();
}

void EventPropertiesDialog::editRecurrence()
{
    // The recurrence dialog starts from the times now in the fields, not those the event opened
    // with.
    const CalendarEvent current = event();
    RecurrenceDialog dialog(m_pattern, current.start, current.end, this);
    if (run_dialog(dialog) != QDialog::Accepted)
        return;
    if (dialog.removed())
        setPattern(std::nullopt);
    else {
        RecurrencePattern p = dialog.pattern();
        // The new pattern keeps the old one's exceptions and id; a pattern made from scratch gets
        // id 0.
        if (m_pattern)
            p.exceptions = m_pattern->exceptions;
        p.id = m_pattern ? m_pattern->id : 0;
        setPattern(p);
    }
}

CalendarEvent EventPropertiesDialog::event() const
{
    // A text left as it was shown keeps the event's own string, so text Qt shows inexactly is not
    // rewritten by merely opening and closing the dialog.
    const auto text = [](const QString& now, const QString& shown, const std::string& own) {
        return now == shown ? own : now.toStdString();
    };
    // A choice left at its shown index keeps the event's own number, even when that number was
    // clamped for display; otherwise the chosen value is taken.
    const auto choice = [](const QComboBox* box, int shown, int own, int chosen) {
        return box->currentIndex() == shown ? own : chosen;
    };
    CalendarEvent e = m_event;
    e.subject = text(m_subject->text(), m_shown.subject, m_event.subject);
    e.location = text(m_location->text(), m_shown.location, m_event.location);
    e.label = choice(m_label, m_shown.label, m_event.label, m_label->currentData().toInt());
    e.allDay = m_allDay->isChecked();
    // Inverse of the shown end in makeFields: the end date's midnight plus one day, so a one-day
    // all-day event spans exactly MinutesPerDay.
    if (e.allDay) {
        e.start = minutes_of(m_startDate->date(), QTime(0, 0));
        e.end = minutes_of(m_endDate->date(), QTime(0, 0)) + MinutesPerDay;
    } else {
        e.start = minutes_of(m_startDate->date(), m_startTime->time());
        e.end = minutes_of(m_endDate->date(), m_endTime->time());
    }
    e.reminder = m_reminder->isChecked();
    e.reminderMinutes = m_reminderLead->currentData().toInt();
    e.busyStatus = choice(m_busy, m_shown.busy, m_event.busyStatus, m_busy->currentIndex());
    e.importance = choice(m_importance, m_shown.importance, m_event.importance, m_importance->currentIndex());
    e.isPrivate = m_private->isChecked();
    e.meeting = m_meeting->isChecked();
    e.body = text(m_body->toPlainText(), m_shown.body, m_event.body);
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
    // An end equal to the start is accepted; only an end before it keeps the dialog open.
    if (e.end < e.start) {
        Prompt::error(this, QStringLiteral("The end time you entered occurs before the start time."));
        return;
    }
    e.modified = m_control->now();
    StoreResult result;
    if (m_add) {
        e.created = e.modified;
        StoredEvent stored{e, m_pattern};
        // An all-day series starts at midnight and lasts the whole span of the event.
        if (m_pattern && e.allDay) {
            stored.pattern->startTime = 0;
            stored.pattern->durationMinutes = static_cast<int>(e.end - e.start);
        }
        result = store->addEvent(stored);
        // m_event is replaced by the event as handed to the store.
        m_event = stored.event;
    } else if (e.state == RecurrenceState::Occurrence || e.state == RecurrenceState::Exception) {
        result = store->changeEvent(e);
    } else {
        result = store->changeSeries(StoredEvent{e, m_pattern});
    }
    // On failure the store's error is shown and the dialog stays open for another try.
    if (!result) {
        Prompt::error(this, QString::fromStdString(result.error));
        return;
    }
    // The control reloads its events before listeners are told, and the dialog closes only after
    // both.
    m_control->populate();
    if (m_control->notifications().eventsChanged)
        m_control->notifications().eventsChanged();
    QDialog::accept();
}

int EventPropertiesDialog::editEvent(CalendarControl* control, QWidget* parent, const CalendarEvent& event)
{
    CalendarEvent target = event;
    // Yes keeps the clicked occurrence as the target; No replaces it with the stored event under
    // the same id.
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
            // No store or no stored record opens nothing and returns 0, like Cancel.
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
