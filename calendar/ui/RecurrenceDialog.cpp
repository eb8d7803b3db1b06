// The recurrence dialog's fields and their translation to and from a pattern.
#include "RecurrenceDialog.h"

#include "CalendarPainter.h"
#include "DialogRows.h"
#include "Prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace calui {

using namespace cal;

namespace {

// Sunday first: index i is bit 1 << i in the day masks used by the week-day boxes and the day
// kinds.
const char* const WeekdayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const MonthNames[12] = {"January", "February", "March", "April", "May", "June", "July",
                                    "August", "September", "October", "November", "December"};

// Which-day choices and day kinds of the n-th patterns.
void fill_which(QComboBox* box)
{
    // Stored as data 1 to 5, so "last" is 5.
    const char* names[] = {"first", "second", "third", "fourth", "last"};
    for (int i = 0; i < 5; ++i)
        box->addItem(QString::fromLatin1(names[i]), i + 1);
}
void fill_day_kinds(QComboBox* box)
{
    box->addItem(QStringLiteral("day"), AllDaysMask);
    box->addItem(QStringLiteral("weekday"), WeekdaysMask);
    // 65 is bits 0 and 6, the Sunday and Saturday entries of the 1 << i list below.
    box->addItem(QStringLiteral("weekend day"), 65);
    for (int i = 0; i < 7; ++i)
        box->addItem(QString::fromLatin1(WeekdayNames[i]), 1 << i);
}
void fill_months(QComboBox* box)
{
    for (int i = 0; i < 12; ++i)
        box->addItem(QString::fromLatin1(MonthNames[i]), i + 1);
}
// A value missing from the list selects the first item rather than leaving the box empty.
void select_data(QComboBox* box, int value)
{
    const int i = box->findData(value);
    box->setCurrentIndex(i < 0 ? 0 : i);
}
QSpinBox* spin(int lo, int hi, int value)
{
    auto* s = new QSpinBox;
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}
QDate qdate(Day d)
{
    const Date x = date_from_day(d);
    return QDate(x.year, x.month, x.day);
}
// Inverse of qdate: QDate back to the calendar's Day.
Day day_of_qdate(const QDate& d) { return day_from_date(d.year(), d.month(), d.day()); }
QTimeEdit* time_field(const char* name)
{
    auto* t = named(new QTimeEdit, name);
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    return t;
}
QDateEdit* date_field(const char* name)
{
    auto* d = named(new QDateEdit, name);
    d->setCalendarPopup(true);
    return d;
}
QComboBox* combo(void (*fill)(QComboBox*))
{
    auto* box = new QComboBox;
    fill(box);
    return box;
}
// A page of the pattern: its rows one below another.
QWidget* page(const std::vector<RowCells>& rows)
{
    // The trailing stretch keeps the rows at the top of the page whatever its height.
    auto* w = new QWidget;
    auto* column = new QVBoxLayout(w);
    for (const RowCells& cells : rows)
        add_row(column, cells);
    column->addStretch();
    return w;
}

}  // namespace

RecurrenceDialog::RecurrenceDialog(const std::optional<RecurrencePattern>& pattern, Minutes start, Minutes end,
                                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RecurrenceDialog"));
    setWindowTitle(QStringLiteral("Event Recurrence"));
    auto* layout = new QVBoxLayout(this);
    // The fields must exist before the group boxes below lay them out.
    makeFields();

    auto* times = new QGroupBox(QStringLiteral("Event time"));
    add_cells(new QHBoxLayout(times), {"Start:", m_start, "End:", m_end});
    layout->addWidget(times);

    auto* patternBox = new QGroupBox(QStringLiteral("Recurrence pattern"));
    auto* patternLayout = new QHBoxLayout(patternBox);
    auto* kinds = new QVBoxLayout;
    for (QAbstractButton* b : m_kind->buttons())
        kinds->addWidget(b);
    kinds->addStretch();
    patternLayout->addLayout(kinds);
    patternLayout->addWidget(m_pages, 1);
    addPatternPages();
    layout->addWidget(patternBox);
    // Button ids 0 to 3 equal the page indexes because addPatternPages adds the pages in the
    // buttons' order.
    connect(m_kind, &QButtonGroup::idClicked, m_pages, &QStackedWidget::setCurrentIndex);

    auto* range = new QGroupBox(QStringLiteral("Range of recurrence"));
    auto* rangeLayout = new QFormLayout(range);
    rangeLayout->addRow(QStringLiteral("Start:"), m_rangeStart);
    rangeLayout->addRow(m_noEnd);
    rangeLayout->addRow(row_widget({m_endAfter, m_occurrences, "occurrences"}));
    rangeLayout->addRow(row_widget({m_endBy, m_rangeEnd}));
    layout->addWidget(range);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* remove = buttons->addButton(QStringLiteral("&Remove Recurrence"), QDialogButtonBox::ResetRole);
    remove->setObjectName(QStringLiteral("RemoveRecurrence"));
    // Removal is offered only when the event already has a pattern.
    remove->setEnabled(pattern.has_value());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Remove calls QDialog::accept directly, skipping this dialog's validation, and leaves
    // removed() true for the caller.
    connect(remove, &QPushButton::clicked, this, [this] {
        m_removed = true;
        QDialog::accept();
    });
    layout->addWidget(buttons);

    // An existing pattern fills the fields as stored; otherwise startPattern builds a weekly
    // default from the event's times.
    if (pattern)
        setPattern(*pattern);
    else
        startPattern(start, end);
}

void RecurrenceDialog::makeFields()
{
    m_start = time_field("StartTime");
    m_end = time_field("EndTime");
    // Parented to the dialog, which therefore owns the group.
    m_kind = new QButtonGroup(this);
    const char* kindNames[] = {"&Daily", "&Weekly", "&Monthly", "&Yearly"};
    for (int i = 0; i < 4; ++i)
        m_kind->addButton(named(new QRadioButton(QString::fromLatin1(kindNames[i])), kindNames[i] + 1), i);
    m_pages = new QStackedWidget;
    m_dailyEvery = new QRadioButton(QStringLiteral("Every"));
    m_dailyInterval = spin(1, 999, 1);
    m_dailyWeekday = new QRadioButton(QStringLiteral("Every weekday"));
    m_weeklyInterval = spin(1, 99, 1);
    for (int i = 0; i < 7; ++i)
        m_weekDays[i] = named(new QCheckBox(QString::fromLatin1(WeekdayNames[i])), WeekdayNames[i]);
    m_monthlyDay = new QRadioButton(QStringLiteral("Day"));
    m_monthlyDayOfMonth = spin(1, 31, 1);
    m_monthlyInterval = spin(1, 99, 1);
    m_monthlyNth = new QRadioButton(QStringLiteral("The"));
    m_monthlyWhich = combo(fill_which);
    m_monthlyDayKind = combo(fill_day_kinds);
    m_monthlyNthInterval = spin(1, 99, 1);
    m_yearlyDate = new QRadioButton(QStringLiteral("Every"));
    m_yearlyMonth = combo(fill_months);
    m_yearlyDay = spin(1, 31, 1);
    m_yearlyNth = new QRadioButton(QStringLiteral("The"));
    m_yearlyWhich = combo(fill_which);
    m_yearlyDayKind = combo(fill_day_kinds);
    m_yearlyNthMonth = combo(fill_months);
    m_rangeStart = date_field("RangeStart");
    m_noEnd = named(new QRadioButton(QStringLiteral("No end date")), "NoEnd");
    m_endAfter = named(new QRadioButton(QStringLiteral("End after:")), "EndAfter");
    m_occurrences = named(spin(1, 999, 10), "Occurrences");
    m_endBy = named(new QRadioButton(QStringLiteral("End by:")), "EndBy");
    m_rangeEnd = date_field("RangeEnd");
}

// One page per pattern kind, in the order of the kind buttons.
void RecurrenceDialog::addPatternPages()
{
    auto* weekDays = new QGridLayout;
    for (int i = 0; i < 7; ++i)
        weekDays->addWidget(m_weekDays[i], i / 4, i % 4);
    const std::vector<std::vector<RowCells>> pages = {
        {{m_dailyEvery, m_dailyInterval, "day(s)"}, {m_dailyWeekday}},
        {{"Recur every", m_weeklyInterval, "week(s) on:"}, {weekDays}},
        {{m_monthlyDay, m_monthlyDayOfMonth, "of every", m_monthlyInterval, "month(s)"},
         {m_monthlyNth, m_monthlyWhich, m_monthlyDayKind, "of every", m_monthlyNthInterval, "month(s)"}},
        {{m_yearlyDate, m_yearlyMonth, m_yearlyDay}, {m_yearlyNth, m_yearlyWhich, m_yearlyDayKind, "of", m_yearlyNthMonth}},
    };
    for (const auto& rows : pages)
        m_pages->addWidget(page(rows));
}

// A new series: weekly on the event's weekday, from its day, without an end; the other kinds
// start from the event's day too.
void RecurrenceDialog::startPattern(Minutes start, Minutes end)
{
    // Interval 1 with only the start's weekday bit set, e.g. weekday index 3 gives mask 8.
    RecurrencePattern p = RecurrencePattern::weekly(1, 1 << weekday(day_of(start)));
    p.startTime = minute_of_day(start);
    // A negative length (end before start) becomes 0.
    p.durationMinutes = static_cast<int>(std::max<Minutes>(0, end - start));
    p.patternStart = day_of(start);
    const Date d = date_from_day(day_of(start));
    // Set after setPattern, which fills only the weekly page, so switching to monthly or yearly
    // offers the event's own day and month.
    setPattern(p);
    m_monthlyDayOfMonth->setValue(d.day);
    m_yearlyDay->setValue(d.day);
    m_yearlyMonth->setCurrentIndex(d.month - 1);
    m_yearlyNthMonth->setCurrentIndex(d.month - 1);
    // Default end date 70 days (ten weeks) after the start, next to the default of 10 occurrences.
    m_rangeEnd->setDate(qdate(day_of(start) + 70));
    m_occurrences->setValue(10);
}

void RecurrenceDialog::setPattern(const RecurrencePattern& p)
{
    // The % 24 keeps a start past one day inside the time field's range.
    m_start->setTime(QTime(p.startTime / 60 % 24, p.startTime % 60));
    // Wraps past midnight: a 23:00 start (1380) lasting 120 minutes ends at 1500 % 1440 = 60, so
    // 01:00.
    const int endMinute = (p.startTime + p.durationMinutes) % 1440;
    m_end->setTime(QTime(endMinute / 60, endMinute % 60));
    int kind = 0;
    switch (p.type) {
    case RecurrenceType::Daily:
        kind = 0;
        (p.data1 ? m_dailyWeekday : m_dailyEvery)->setChecked(true);
        m_dailyInterval->setValue(std::max(1, p.data2));
        break;
    case RecurrenceType::Weekly:
        kind = 1;
        m_weeklyInterval->setValue(std::max(1, p.data1));
        for (int i = 0; i < 7; ++i)
            m_weekDays[i]->setChecked((p.data2 >> i) & 1);
        break;
    case RecurrenceType::Monthly:
        kind = 2;
        m_monthlyDay->setChecked(true);
        m_monthlyInterval->setValue(std::max(1, p.data1));
        // data2 is the day of the month, clamped to the spin box's 1 to 31.
        m_monthlyDayOfMonth->setValue(std::clamp(p.data2, 1, 31));
        break;
    case RecurrenceType::MonthNth:
        kind = 2;
        m_monthlyNth->setChecked(true);
        m_monthlyNthInterval->setValue(std::max(1, p.data1));
        select_data(m_monthlyWhich, p.data2);
        select_data(m_monthlyDayKind, p.data3);
        break;
    case RecurrenceType::Yearly:
        kind = 3;
        m_yearlyDate->setChecked(true);
        // data1 is the month number, matching fill_months' data 1 to 12; data2 is the day.
        select_data(m_yearlyMonth, p.data1);
        m_yearlyDay->setValue(std::clamp(p.data2, 1, 31));
        break;
    case RecurrenceType::YearNth:
        kind = 3;
        m_yearlyNth->setChecked(true);
        select_data(m_yearlyWhich, p.data1);
        select_data(m_yearlyDayKind, p.data2);
        select_data(m_yearlyNthMonth, p.data3);
        break;
    case RecurrenceType::None:
        break;
    }
    // Only the current kind's page is filled above, so each other page still gets one of its two
    // choices checked.
    if (!m_dailyEvery->isChecked() && !m_dailyWeekday->isChecked())
        m_dailyEvery->setChecked(true);
    if (!m_monthlyDay->isChecked() && !m_monthlyNth->isChecked())
        m_monthlyDay->setChecked(true);
    if (!m_yearlyDate->isChecked() && !m_yearlyNth->isChecked())
        m_yearlyDate->setChecked(true);
    // Page and button are set together here since setChecked does not emit idClicked.
    m_kind->button(kind)->setChecked(true);
    m_pages->setCurrentIndex(kind);
    m_rangeStart->setDate(qdate(p.patternStart));
    (p.endKind == EndKind::ByDate ? m_endBy : p.endKind == EndKind::AfterCount ? m_endAfter : m_noEnd)->setChecked(true);
    // At least 1 even for patterns without a count, within the spin box's range.
    m_occurrences->setValue(std::max(1, p.occurrences));
    if (p.endKind == EndKind::ByDate)
        m_rangeEnd->setDate(qdate(p.patternEnd));
}

RecurrencePattern RecurrenceDialog::pattern() const
{
    RecurrencePattern p;
    // Only the checked kind's page is read; default covers the yearly kind and any id without a
    // case.
    switch (m_kind->checkedId()) {
    case 0:
        p = m_dailyWeekday->isChecked() ? RecurrencePattern::everyWeekday() : RecurrencePattern::daily(m_dailyInterval->value());
        break;
    case 1: {
        int mask = 0;
        for (int i = 0; i < 7; ++i)
            mask |= m_weekDays[i]->isChecked() ? 1 << i : 0;
        p = RecurrencePattern::weekly(m_weeklyInterval->value(), mask);
        break;
    }
    case 2:
        p = m_monthlyNth->isChecked()
                ? RecurrencePattern::monthNth(m_monthlyNthInterval->value(), m_monthlyWhich->currentData().toInt(),
                                              m_monthlyDayKind->currentData().toInt())
                : RecurrencePattern::monthly(m_monthlyInterval->value(), m_monthlyDayOfMonth->value());
        break;
    default:
        p = m_yearlyNth->isChecked()
                ? RecurrencePattern::yearNth(m_yearlyWhich->currentData().toInt(), m_yearlyDayKind->currentData().toInt(),
                                             m_yearlyNthMonth->currentData().toInt())
                : RecurrencePattern::yearly(m_yearlyMonth->currentData().toInt(), m_yearlyDay->value());
        break;
    }
    const QTime s = m_start->time(), e = m_end->time();
    p.startTime = s.hour() * 60 + s.minute();
    // An end earlier than the start means the next day: 22:00 to 01:00 gives 60 - 1320 = -1260,
    // plus 1440 = 180 minutes; equal times give 0.
    int length = e.hour() * 60 + e.minute() - p.startTime;
    if (length < 0)
        length += 1440;   // ends the next day
    p.durationMinutes = length;
    p.patternStart = day_of_qdate(m_rangeStart->date());
    // The radio buttons are tested in order, so end by date wins over end after a count, and no
    // end is the fallback.
    if (m_endBy->isChecked())
        p.endingOn(day_of_qdate(m_rangeEnd->date()));
    else if (m_endAfter->isChecked())
        p.endingAfter(m_occurrences->value());
    else
        p.endKind = EndKind::None;
    return p;
}

void RecurrenceDialog::accept()
{
    const RecurrencePattern p = pattern();
    // A weekly pattern with no day box checked has mask 0 in data2 and is refused, keeping the
    // dialog open.
    if (p.type == RecurrenceType::Weekly && p.data2 == 0) {
        Prompt::error(this, QStringLiteral("Choose at least one day of the week."));
        return;
    }
    // An end date on the start day is allowed; only an earlier one is refused.
    if (p.endKind == EndKind::ByDate && p.patternEnd < p.patternStart) {
        Prompt::error(this, QStringLiteral("The end date of the series lies before its start."));
        return;
    }
    QDialog::accept();
}

}  // namespace calui
