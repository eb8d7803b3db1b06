// The date-picker pane and its picker.
#include "CDummy_FormView.h"

#include <QTextCharFormat>

namespace calui {

DatePicker::DatePicker(QWidget* parent) : QCalendarWidget(parent)
{
    setObjectName(QStringLiteral("DatePicker"));
    setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    setGridVisible(false);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setTheme(0);
}

void DatePicker::setTheme(int theme)
{
    m_theme = theme;
    if (theme == 6)
        setStyleSheet(QStringLiteral(
            "QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: #bfdbff; }"
            "QCalendarWidget QToolButton { color: #15428b; background: transparent; font-weight: bold; }"
            "QCalendarWidget QAbstractItemView { selection-background-color: #fbdb90; selection-color: black; }"));
    else
        setStyleSheet(QString());
}

}  // namespace calui

CDummy_FormView::CDummy_FormView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CDummy_FormView"));
    m_wndDatePicker = new calui::DatePicker(this);
    m_wndDatePicker->setGeometry(rect());
    setMinimumWidth(m_wndDatePicker->minimumSizeHint().width());
}

void CDummy_FormView::resizeEvent(QResizeEvent*)
{
    // The picker covers the whole pane.
    m_wndDatePicker->setGeometry(rect());
    m_wndDatePicker->update();
}
