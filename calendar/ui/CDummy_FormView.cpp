// The date-picker pane and its picker.
#include "CDummy_FormView.h"

#include <QPainter>
#include <qdrawutil.h>

namespace calui {

DatePicker::DatePicker(QWidget* parent) : QCalendarWidget(parent)
{
    setObjectName(QStringLiteral("DatePicker"));
    setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    setGridVisible(false);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // setTheme(0) clears any style sheet, and Border3D sets 2-pixel margins, so the days start
    // inside the deeper border.
    setTheme(0);
    setBorderStyle(Border3D);
}

// Each style's depth: the sunken panel is 2 pixels, the two line styles 1. Any other value gives
// 0, so no margin is set and paintEvent draws nothing.
int DatePicker::borderWidth() const
{
    switch (m_border) {
    case Border3D: return 2;
    case BorderOffice:
    case BorderStatic: return 1;
    default: return 0;
    }
}

void DatePicker::setBorderStyle(int style)
{
    m_border = style;
    const int w = borderWidth();
    // Margins equal to the border width keep the calendar's own children off the outer strip that
    // paintEvent draws the frame on.
    setContentsMargins(w, w, w, w);
    update();
}

void DatePicker::paintEvent(QPaintEvent* e)
{
    // The base paints first, and the border goes over the free strip afterwards.
    QCalendarWidget::paintEvent(e);
    if (borderWidth() == 0)
        return;
    QPainter p(this);
    const QRect r = rect();
    switch (m_border) {
    case Border3D:
        qDrawShadePanel(&p, r, palette(), true, 2);
        break;
    case BorderOffice:
        // Theme 6 gets a fixed light blue line; every other theme uses the palette's mid colour.
        p.setPen(m_theme == 6 ? QColor(141, 178, 227) : palette().color(QPalette::Mid));
        // Shrunk by one pixel so the 1-pixel pen's right and bottom edges stay inside the widget.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    case BorderStatic:
        qDrawShadeRect(&p, r, palette(), true, 1, 0);
        break;
    default:
        break;
    }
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
    // A thin sunken line in place of the picker's own deeper border, and week numbers.
    m_wndDatePicker->setBorderStyle(calui::BorderStatic);
    m_wndDatePicker->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    // rect() is only the pane's first size here; resizeEvent keeps the picker matched after that.
    m_wndDatePicker->setGeometry(rect());
    // The pane never becomes narrower than the picker's own hint.
    setMinimumWidth(m_wndDatePicker->minimumSizeHint().width());
}

void CDummy_FormView::resizeEvent(QResizeEvent*)
{
    // The picker covers the whole pane.
    m_wndDatePicker->setGeometry(rect());
    m_wndDatePicker->update();
}
