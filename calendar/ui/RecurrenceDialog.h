// The recurrence dialog: the series' times, one of the six pattern kinds, and how the series ends.
#pragma once
#include "CalendarEvent.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

namespace calui {

class RecurrenceDialog : public QDialog {
    Q_OBJECT
public:
    // `pattern` is the series' pattern, or empty to start one for an event at `start`-`end`.
    RecurrenceDialog(const std::optional<cal::RecurrencePattern>& pattern, cal::Minutes start, cal::Minutes end,
                     QWidget* parent = nullptr);

    // The pattern the dialog shows now (with its start time and duration).
    cal::RecurrencePattern pattern() const;
    // The user chose "Remove Recurrence".
    bool removed() const { return m_removed; }

    // Puts a pattern into the dialog's fields (what the dialog shows when opened with it).
    void setPattern(const cal::RecurrencePattern& pattern);

    void accept() override;

private:
    void makeFields();
    void addPatternPages();
    void startPattern(cal::Minutes start, cal::Minutes end);

    QTimeEdit* m_start;
    QTimeEdit* m_end;
    QButtonGroup* m_kind;          // 0 daily, 1 weekly, 2 monthly, 3 yearly
    QStackedWidget* m_pages;
    QRadioButton* m_dailyEvery;
    QRadioButton* m_dailyWeekday;
    QSpinBox* m_dailyInterval;
    QSpinBox* m_weeklyInterval;
    QCheckBox* m_weekDays[7];
    QRadioButton* m_monthlyDay;
    QRadioButton* m_monthlyNth;
    QSpinBox* m_monthlyDayOfMonth;
    QSpinBox* m_monthlyInterval;
    QComboBox* m_monthlyWhich;
    QComboBox* m_monthlyDayKind;
    QSpinBox* m_monthlyNthInterval;
    QRadioButton* m_yearlyDate;
    QRadioButton* m_yearlyNth;
    QComboBox* m_yearlyMonth;
    QSpinBox* m_yearlyDay;
    QComboBox* m_yearlyWhich;
    QComboBox* m_yearlyDayKind;
    QComboBox* m_yearlyNthMonth;
    QDateEdit* m_rangeStart;
    QRadioButton* m_noEnd;
    QRadioButton* m_endAfter;
    QRadioButton* m_endBy;
    QSpinBox* m_occurrences;
    QDateEdit* m_rangeEnd;
    bool m_removed = false;
};

}  // namespace calui
