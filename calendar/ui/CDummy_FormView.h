// The left pane of the calendar page: a month calendar that picks the days the calendar shows.
#pragma once
#include <QCalendarWidget>
#include <QWidget>

namespace calui {

// The picker's border styles: none, sunken, one line in the look's colour, one thin sunken line.
enum DatePickerBorder { BorderNone = 0, Border3D = 1, BorderOffice = 2, BorderStatic = 3 };

// The date picker: ISO week numbers, a border, and the plain or themed look.
class DatePicker : public QCalendarWidget {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);
    // 6 the themed look; anything else the default look.
    void setTheme(int theme);
    int theme() const { return m_theme; }
    // One of DatePickerBorder; other values draw no border. The days move inside the border.
    void setBorderStyle(int style);
    int borderStyle() const { return m_border; }
    int borderWidth() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_theme = 0;
    int m_border = Border3D;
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
