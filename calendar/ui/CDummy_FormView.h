// The left pane of the calendar page: a month calendar that picks the days the calendar shows.
#pragma once
#include <QCalendarWidget>
#include <QWidget>

namespace calui {

// The date picker: ISO week numbers, a border, and the plain or themed look.
class DatePicker : public QCalendarWidget {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);
    // 6 the themed look; anything else the default look.
    void setTheme(int theme);
    int theme() const { return m_theme; }

private:
    int m_theme = 0;
};

}  // namespace calui

class CDummy_FormView : public QWidget {
    Q_OBJECT
public:
    explicit CDummy_FormView(QWidget* parent = nullptr);
    calui::DatePicker* datePicker() const { return m_wndDatePicker; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    calui::DatePicker* m_wndDatePicker;
};
