// Tab control with per-tab colours for the child view's pages.
#include "CExcelTabCtrl.h"

#include <QStyleOptionTab>
#include <QStylePainter>

QColor colour_from_bgr(unsigned int bgr)
{
    // The low byte is red, the next green and the third blue; bits above 23 are dropped. Example:
    // 0x00332211 gives red 0x11, green 0x22, blue 0x33.
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

CExcelTabCtrl::CExcelTabCtrl(QWidget* parent) : QTabWidget(parent)
{
    // The own tab bar is set before any tab is added, so every tab is painted by it.
    setTabBar(new TabBar(this));
    setTabPosition(QTabWidget::South);
    setDocumentMode(true);
    tabBar()->setUsesScrollButtons(true);
    tabBar()->setExpanding(false);
}

void CExcelTabCtrl::setTabColours(int index, const TabColours& colours)
{
    // Colours are stored by tab index, not by page, and the bar is repainted at once.
    m_colours[index] = colours;
    tabBar()->update();
}

const CExcelTabCtrl::TabColours* CExcelTabCtrl::tabColours(int index) const
{
    auto it = m_colours.find(index);
    return it == m_colours.end() ? nullptr : &it->second;
}

void CExcelTabCtrl::TabBar::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        const TabColours* colours = m_owner->tabColours(i);
        if (!colours) {
            p.drawControl(QStyle::CE_TabBarTab, opt);
            continue;
        }
        const bool selected = i == currentIndex();
        // Shrunk by one pixel at the right and bottom so the outline drawn by drawRect stays
        // inside the tab's rectangle.
        const QRect r = tabRect(i).adjusted(0, 0, -1, -1);
        p.setPen(palette().color(QPalette::Dark));
        p.setBrush(selected ? colours->selectedBack : colours->back);
        p.drawRect(r);
        p.setPen(selected ? colours->selectedText : colours->text);
        // TextShowMnemonic underlines the letter that follows an ampersand in the caption.
        p.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, tabText(i));
    }
}
