// The command-bar theme: how the menu bar, popup menus and toolbars are painted and measured.
#include "CMyCommandBarsTheme.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPolygon>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {
// Room a bar gives its button image around the icon.
constexpr int kImageBoxExtra = 7;

const QToolBar* toolBarOf(const QWidget* widget)
{
    // Only the direct parent is tested, so this finds the bar of a button the toolbar itself
    // holds. A null widget gives null.
    return widget ? qobject_cast<const QToolBar*>(widget->parentWidget()) : nullptr;
}

// Whether menu-like drawing for `widget` belongs to a popup menu. Combo boxes draw their lists
// with the same elements over the light list colours; the dark theme's light text would all
// but vanish there, so everything but a menu keeps the base style's look. No widget means
// the caller draws a menu item by itself.
bool isMenu(const QWidget* widget)
{
    return !widget || qobject_cast<const QMenu*>(widget);
}

// The button a toolbar or the menu bar shows when some of its controls do not fit.
bool isExpandButton(const QWidget* widget)
{
    // These are the object names Qt gives the extension buttons of QToolBar and QMenuBar.
    return widget
           && (widget->objectName() == QLatin1String("qt_toolbar_ext_button")
               || widget->objectName() == QLatin1String("qt_menubar_ext_button"));
}

QString captionOf(const QString& text)
{
    // Qt menu item text carries its shortcut after a tab. Example: "Open\tCtrl+O" gives caption
    // "Open" and, in shortcutOf, shortcut "Ctrl+O". Text without a tab is all caption with an
    // empty shortcut.
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

QString shortcutOf(const QString& text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QString() : text.mid(tab + 1);
}

// A check mark of three pixel rows, centred in `box`.
void drawCheckMark(QPainter* p, const QRect& box, const QColor& color)
{
    const QPoint c = box.center();
    p->save();
    // With antialiasing off the polyline stays as single sharp pixels. Each of the three passes
    // draws the same V shape one row lower, which makes the mark three pixels thick.
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(color);
    for (int row = 0; row < 3; ++row) {
        const QPoint points[] = {QPoint(c.x() - 3, c.y() - 1 + row), QPoint(c.x() - 1, c.y() + 1 + row),
                                 QPoint(c.x() + 3, c.y() - 3 + row)};
        p->drawPolyline(points, 3);
    }
    p->restore();
}

void fillPolygon(QPainter* p, const QPolygon& polygon, const QColor& color)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    // The pen matches the brush so that the outline is part of the fill, and with antialiasing off
    // the small triangles keep hard edges.
    p->setPen(color);
    p->setBrush(color);
    p->drawPolygon(polygon);
    p->restore();
}
} // namespace

CMyCommandBarsTheme::CMyCommandBarsTheme(QColor gradientTop, QColor gradientBottom, QColor lineTop,
                                         QColor lineBottom, QStyle* base)
    : QProxyStyle(base),
      m_clrGradientTop(gradientTop),
      m_clrGradientBottom(gradientBottom),
      m_clrLineTop(lineTop),
      m_clrLineBottom(lineBottom)
{
}

CMyCommandBarsTheme* CMyCommandBarsTheme::install()
{
    auto* theme = new CMyCommandBarsTheme(QColor(kQuilletGradientTop), QColor(kQuilletGradientBottom),
                                          QColor(kQuilletLineTop), QColor(kQuilletLineBottom));
    // QApplication takes ownership of the style. The returned pointer is for calls on the theme,
    // not for deleting it.
    QApplication::setStyle(theme);
    return theme;
}

QColor CMyCommandBarsTheme::lineColorAt(int y, int top, int bottom, QColor lineTop, QColor lineBottom)
{
    const int height = bottom - top;
    if (height <= 0)
        return lineTop;
    // The colour is a linear blend by position, with y clamped into the bar. Example: top 0,
    // bottom 10, y 5, reds 200 and 100 give (200*5 + 100*5)/10 = 150. A bar of no height gives
    // lineTop.
    const int d = std::clamp(y - top, 0, height);
    auto blend = [&](int a, int b) { return std::min(255, (a * (height - d) + b * d) / height); };
    return QColor(blend(lineTop.red(), lineBottom.red()), blend(lineTop.green(), lineBottom.green()),
                  blend(lineTop.blue(), lineBottom.blue()));
}

void CMyCommandBarsTheme::fillBarBackground(QPainter* p, const QRect& rect, Bar bar) const
{
    if (rect.isEmpty())
        return;
    switch (bar) {
    case Bar::MenuBar:
        p->fillRect(rect, QColor(kMenuBackground));
        break;
    case Bar::ToolBar: {
        const int top = rect.top();
        // bottom is one past the last row, so the gradient and the line colours span the whole
        // rect.
        const int bottom = rect.top() + rect.height();
        QLinearGradient gradient(0, top, 0, bottom);
        gradient.setColorAt(0, m_clrGradientTop);
        gradient.setColorAt(1, m_clrGradientBottom);
        p->fillRect(rect, gradient);
        // A thin line goes on every third row, starting at the second. Example: a bar from row 0
        // with height 10 gets lines on rows 1, 4 and 7, each coloured by lineColorAt for its row.
        for (int y = top + 1; y < bottom; y += 3)
            p->fillRect(rect.left(), y, rect.width(), 1, lineColorAt(y, top, bottom, m_clrLineTop, m_clrLineBottom));
        break;
    }
    case Bar::Popup:
        p->fillRect(rect, QColor(kMenuBackground));
        // rect.bottom() and rect.right() are Qt's inclusive last row and column. The four edges
        // form a one-pixel frame, matching the popup borders of 1 in barBorders.
        p->fillRect(rect.left(), rect.top(), rect.width(), 1, QColor(kPopupFrame));
        p->fillRect(rect.left(), rect.bottom(), rect.width(), 1, QColor(kPopupFrame));
        p->fillRect(rect.left(), rect.top(), 1, rect.height(), QColor(kPopupFrame));
        p->fillRect(rect.right(), rect.top(), 1, rect.height(), QColor(kPopupFrame));
        break;
    }
}

CMyCommandBarsTheme::Borders CMyCommandBarsTheme::barBorders(Bar bar)
{
    switch (bar) {
    case Bar::Popup: return {1, 1, 1, 1};
    case Bar::ToolBar: return {0, 5, 0, 5};
    case Bar::MenuBar: break;
    }
    return {0, 0, 0, 0};
}

int CMyCommandBarsTheme::popupItemHeight(int fontHeight)
{
    const int textHeight = fontHeight + 6;
    // The height works out to the font height plus 2, but never below 17. Example: a 13-pixel font
    // gives 17; a 20-pixel font gives 22.
    return std::max(17, textHeight - 4);
}

QIcon::Mode CMyCommandBarsTheme::iconMode(bool enabled, bool checked, bool hot, bool pressed, bool poppedUp)
{
    // Disabled wins over every other state. While a button's menu is open, an unchecked icon stays
    // Normal even under the mouse. Otherwise hot or pressed gives Active; a checked, hot,
    // popped-up button is Active.
    if (!enabled)
        return QIcon::Disabled;
    if (poppedUp && !checked)
        return QIcon::Normal;
    return hot || pressed ? QIcon::Active : QIcon::Normal;
}

int CMyCommandBarsTheme::mnemonicFlag(const QStyleOption* option, const QWidget* widget) const
{
    // The hint is asked through proxy() so that a style layered over this one decides whether
    // mnemonics are underlined. TextHideMnemonic still drops the '&' markers.
    return proxy()->styleHint(SH_UnderlineShortcut, option, widget) ? Qt::TextShowMnemonic
                                                                     : Qt::TextHideMnemonic;
}

void CMyCommandBarsTheme::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                        QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case PE_PanelMenuBar:
        fillBarBackground(painter, option->rect, Bar::MenuBar);
        return;
    case PE_PanelMenu:
        // For anything but a popup menu (a combo box list, for one), the base style draws the
        // panel.
        if (!isMenu(widget))
            break;
        fillBarBackground(painter, option->rect, Bar::Popup);
        return;
    case PE_FrameMenu: {
        if (!isMenu(widget))
            break;
        const QRect r = option->rect;
        painter->save();
        painter->setPen(QColor(kPopupFrame));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel pen on QPainter::drawRect covers one extra row and column, so the rect is
        // shrunk by one to keep the outline inside the option rect.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    case PE_PanelToolBar:
        fillBarBackground(painter, option->rect, Bar::ToolBar);
        return;
    case PE_IndicatorToolBarSeparator:
        // The 6 pixels of PM_ToolBarSeparatorExtent stay unpainted and show the bar's own
        // background.
        return;   // a gap only
    default:
        break;
    }
    // Every primitive not handled above, and every menu primitive drawn for a non-menu widget,
    // gets the base style's look.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CMyCommandBarsTheme::drawControl(ControlElement element, const QStyleOption* option,
                                      QPainter* painter, const QWidget* widget) const
{
    switch (element) {
    case CE_MenuBarEmptyArea:
        fillBarBackground(painter, option->rect, Bar::MenuBar);
        return;
    case CE_MenuBarItem:
        drawMenuBarItem(option, painter, widget);
        return;
    case CE_MenuEmptyArea:
        if (!isMenu(widget))
            break;
        // An empty menu area gets the plain menu background, without the frame that Bar::Popup
        // adds.
        painter->fillRect(option->rect, QColor(kMenuBackground));
        return;
    case CE_MenuItem:
        if (!isMenu(widget))
            break;
        drawPopupItem(option, painter, widget);
        return;
    case CE_ToolBar:
        fillBarBackground(painter, option->rect, Bar::ToolBar);
        return;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CMyCommandBarsTheme::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                             QPainter* painter, const QWidget* widget) const
{
    // The expand button is tested first because, on a toolbar, its parent is the bar
    // (drawExpandButton reads the orientation from it). In the other order it would be painted as
    // an ordinary bar button.
    if (control == CC_ToolButton && isExpandButton(widget)) {
        drawExpandButton(option, painter, widget);
        return;
    }
    // Tool buttons outside a toolbar keep the base style.
    if (control == CC_ToolButton && toolBarOf(widget)) {
        drawBarButton(option, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void CMyCommandBarsTheme::drawPopupItem(const QStyleOption* option, QPainter* p, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // An option that is not a menu item draws nothing.
    if (!item)
        return;
    const QRect r = item->rect;
    const int left = r.x();
    const int right = r.x() + r.width();   // one past the last column
    const int middle = r.y() + r.height() / 2;

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        // The line starts at x 16 and stops 14 pixels before the menu's width. Example: a
        // 120-pixel menu gets a 90-pixel line; a menu 30 pixels wide or less gets none.
        const int barWidth = item->menuRect.isValid() ? item->menuRect.width() : right;
        // The separator is drawn on the item's last row.
        const int y = r.y() + r.height() - 1;   // just above the next item
        if (barWidth - 14 > 16)
            p->fillRect(16, y, barWidth - 14 - 16, 1, QColor(kSeparator));
        return;
    }
    if (item->menuItemType == QStyleOptionMenuItem::EmptyArea) {
        p->fillRect(r, QColor(kMenuBackground));
        return;
    }

    const bool enabled = item->state & State_Enabled;
    const bool selected = item->state & State_Selected;
    // A disabled item takes the disabled colour even when selected.
    const QColor text(!enabled ? kDisabledPopupText : selected ? kHighlightText : kText);
    // A disabled item never looks hot, even when the keyboard rests on it.
    if (selected && enabled)
        p->fillRect(r, QColor(kHighlightFill));
    if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked)
        drawCheckMark(p, QRect(left - 2, middle - 10, 20, 20), text);
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
        fillPolygon(p, QPolygon({QPoint(right - 11, middle - 3), QPoint(right - 8, middle),
                                 QPoint(right - 11, middle + 3)}),
                    text);

    p->save();
    p->setPen(text);
    // The widget's font is preferred; a menu item drawn without a widget falls back to the
    // option's metrics.
    const QFontMetrics fm = widget ? widget->fontMetrics() : item->fontMetrics;
    const int mnemonic = mnemonicFlag(option, widget);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine | mnemonic;
    // A QRect built from two corners includes both, so the caption area is right - left - 16
    // pixels wide, starting after the check column.
    const QRect captionRect(QPoint(left + 16, r.y()), QPoint(right - 1, r.bottom()));
    const QString caption = fm.elidedText(captionOf(item->text), Qt::ElideRight, captionRect.width(), mnemonic);
    p->drawText(captionRect, flags | Qt::AlignLeft, caption);
    const QString shortcut = shortcutOf(item->text);
    // Submenu items show no shortcut, since the arrow takes that place. Otherwise the shortcut is
    // right-aligned, ending 20 pixels before the item's right edge.
    if (!shortcut.isEmpty() && item->menuItemType != QStyleOptionMenuItem::SubMenu) {
        const QRect shortcutRect(QPoint(left + 20, r.y()), QPoint(right - 19 - 1, r.bottom()));
        p->drawText(shortcutRect, flags | Qt::AlignRight,
                    fm.elidedText(shortcut, Qt::ElideRight, shortcutRect.width(), mnemonic));
    }
    p->restore();
}

void CMyCommandBarsTheme::drawMenuBarItem(const QStyleOption* option, QPainter* p, const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item)
        return;
    const bool enabled = item->state & State_Enabled;
    const bool selected = item->state & State_Selected;
    const bool pressed = item->state & State_Sunken;
    // The plain background is painted first, so a highlight is drawn over known pixels and an
    // unselected title clears any earlier highlight.
    p->fillRect(item->rect, QColor(kMenuBackground));
    if (selected || pressed)
        p->fillRect(item->rect, QColor(kHighlightFill));
    p->save();
    p->setPen(QColor(!enabled ? kDisabledBarText : (selected || pressed) ? kHighlightText : kText));
    p->drawText(item->rect, Qt::AlignCenter | Qt::TextSingleLine | mnemonicFlag(option, widget), item->text);
    p->restore();
}

void CMyCommandBarsTheme::drawBarButton(const QStyleOptionComplex* option, QPainter* p, const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    // Split buttons are also given a 0x0 size in sizeFromContents, so they take no room and draw
    // nothing.
    if (!button || (button->features & QStyleOptionToolButton::MenuButtonPopup))
        return;   // split buttons are not part of this theme's bars
    const bool enabled = button->state & State_Enabled;
    const bool hot = button->state & State_MouseOver;
    const bool pressed = button->state & State_Sunken;
    const bool checked = button->state & State_On;
    const bool hasMenu = button->features & QStyleOptionToolButton::HasMenu;
    const QRect r = button->rect;
    const QSize iconSize = button->iconSize;

    p->save();
    const QColor text(!enabled ? kDisabledBarText : (hot || pressed) ? kHighlightText : kText);
    p->setPen(text);
    p->setFont(button->font);
    // The caption area is everything below the icon's height; the icon itself is drawn from 3
    // pixels below the top.
    QRect captionRect(r.x(), r.y() + iconSize.height(), r.width(), r.height() - iconSize.height());
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | mnemonicFlag(option, widget);
    if (hasMenu) {
        // The drop-down mark sits after the caption, both centred together.
        const int captionWidth = button->fontMetrics.size(Qt::TextShowMnemonic, button->text).width();
        const int markWidth = 7;
        // The caption, a 2-pixel gap and the 7-pixel mark are centred as one block. Example: a
        // 60-pixel button with a 30-pixel caption gives x = r.x() + 10, and the mark starts at x +
        // 32.
        const int x = r.x() + (r.width() - captionWidth - markWidth - 2) / 2;
        p->drawText(QRect(x, captionRect.y(), captionWidth, captionRect.height()), flags, button->text);
        const int mx = x + captionWidth + 2;
        const int my = captionRect.center().y();
        // The mark is a down-pointing triangle 7 pixels wide and 4 tall, centred on the caption
        // row.
        fillPolygon(p, QPolygon({QPoint(mx, my - 1), QPoint(mx + 6, my - 1), QPoint(mx + 3, my + 2)}), text);
    } else {
        p->drawText(captionRect, flags, button->text);
    }
    if (!button->icon.isNull()) {
        // Only a menu button that is held sunken counts as popped up for iconMode.
        const bool poppedUp = hasMenu && (button->state & State_Sunken);
        const QIcon::Mode mode = iconMode(enabled, checked, hot, pressed, poppedUp);
        // The pixmap is asked for at the device's pixel ratio so that it stays sharp on
        // high-density screens; 1.0 is used when the painter has no device.
        const QPixmap pixmap = button->icon.pixmap(iconSize, p->device() ? p->device()->devicePixelRatio() : 1.0,
                                                   mode, checked ? QIcon::On : QIcon::Off);
        // Example: a 40-pixel button with a 16-pixel icon puts the icon at r.x() + 20 - 8 = r.x()
        // + 12.
        const int x = r.x() + r.width() / 2 - iconSize.width() / 2;
        p->drawPixmap(QRect(QPoint(x, r.y() + 3), iconSize), pixmap);
    }
    p->restore();
}

void CMyCommandBarsTheme::drawExpandButton(const QStyleOptionComplex* option, QPainter* p, const QWidget* widget) const
{
    const QToolBar* bar = toolBarOf(widget);
    const bool horizontal = !bar || bar->orientation() == Qt::Horizontal;
    // Hover and press change only the mark's colour; the button gets no fill of its own.
    const QColor color(option->state & (State_MouseOver | State_Sunken) ? kHighlightText : kText);
    // The button keeps two pixels clear of the bar's edges, as the bar lays it out.
    const QRect r = horizontal ? option->rect.adjusted(0, 2, -2, -2) : option->rect.adjusted(2, 0, -2, -2);
    const int left = r.x();
    const int top = r.y();
    const int right = r.x() + r.width();
    const int bottom = r.y() + r.height();
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(color);
    auto polyline = [p](QPoint a, QPoint b, QPoint c) {
        const QPoint points[] = {a, b, c};
        p->drawPolyline(points, 3);
    };
    if (horizontal) {
        const int centre = left + r.width() / 2;
        // A small down-pointing triangle sits near the bottom centre. The offsets 0 and 1 make the
        // first chevron two pixels thick, and 4 and 5 the second.
        fillPolygon(p, QPolygon({QPoint(centre - 2, bottom - 7), QPoint(centre + 2, bottom - 7), QPoint(centre, bottom - 5)}), color);
        // The bar shows this button only when some of its controls do not fit: the chevrons say so.
        for (int dx : {0, 1, 4, 5})
            polyline(QPoint(left + 2 + dx, top + 4), QPoint(left + 4 + dx, top + 6), QPoint(left + 1 + dx, top + 9));
    } else {
        // On a vertical bar a left-pointing triangle sits near the top left, and two V-shaped
        // marks, each two pixels thick, sit near the top right.
        fillPolygon(p, QPolygon({QPoint(left + 6, top + 3), QPoint(left + 6, top + 7), QPoint(left + 4, top + 5)}), color);
        for (int dy : {0, 1, 4, 5})
            polyline(QPoint(right - 8, top + 2 + dy), QPoint(right - 6, top + 4 + dy), QPoint(right - 3, top + 1 + dy));
    }
    p->restore();
}

QSize CMyCommandBarsTheme::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                            const QWidget* widget) const
{
    switch (type) {
    case CT_MenuItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option); item && isMenu(widget)) {
            // A separator takes 3x3, enough for its one-pixel line on its last row.
            if (item->menuItemType == QStyleOptionMenuItem::Separator)
                return QSize(3, 3);
            const QFontMetrics fm = widget ? widget->fontMetrics() : item->fontMetrics;
            // The menu adds the widest shortcut to the widest item itself.
            const int caption = fm.size(Qt::TextShowMnemonic | Qt::TextSingleLine, captionOf(item->text)).width();
            // The 60 extra pixels hold the 16-pixel check column, the submenu arrow and the
            // margins around the caption. The height comes from popupItemHeight.
            return QSize(caption + 60, popupItemHeight(fm.height()));
        }
        break;
    case CT_MenuBarItem:
        // Each menu bar title gets 8 pixels on either side and 4 above and below its text.
        return size + QSize(16, 8);
    case CT_ToolButton:
        if (const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option); button && toolBarOf(widget)) {
            // The expand button keeps the base style's size.
            if (isExpandButton(widget))
                break;
            if (button->features & QStyleOptionToolButton::MenuButtonPopup)
                return QSize(0, 0);
            const QSize imageBox = button->iconSize + QSize(kImageBoxExtra, kImageBoxExtra);
            const QSize caption = button->text.isEmpty()
                                      ? QSize(0, 0)
                                      : button->fontMetrics.size(Qt::TextShowMnemonic | Qt::TextSingleLine, button->text);
            // Example: a 16x16 icon with a 40x13 caption gives an image box of 23x23, so max(23,
            // 50) = 50 wide and 13 + 16 + 10 = 39 high. With no text the size is 23x26.
            return QSize(std::max(imageBox.width(), caption.width() + 10),
                         caption.height() + button->iconSize.height() + 10);
        }
        break;
    default:
        break;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int CMyCommandBarsTheme::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_MenuBarPanelWidth:
    case PM_MenuBarHMargin:
    case PM_MenuBarVMargin:
    case PM_MenuBarItemSpacing:
        // With no frame, margins or spacing, menu bar titles touch each other and the bar
        // background is all this style paints between them.
        return 0;
    case PM_MenuPanelWidth:
        // One pixel, the width of the frame that fillBarBackground and PE_FrameMenu paint around a
        // popup.
        return barBorders(Bar::Popup).top;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 0;
    case PM_ToolBarFrameWidth:
    case PM_ToolBarItemSpacing:
        return 0;
    case PM_ToolBarItemMargin:
        // A toolbar has one margin for all four sides: the bar's top and bottom border.
        return barBorders(Bar::ToolBar).top;
    case PM_ToolBarSeparatorExtent:
        return 6;
    case PM_ToolBarExtensionExtent:
        // The width of the expand button, whose chevrons drawExpandButton places within a few
        // pixels of its left edge.
        return 13;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void CMyCommandBarsTheme::polish(QWidget* widget)
{
    // The base style polishes first. WA_Hover is then set so that State_MouseOver reaches menu bar
    // titles, bar buttons and expand buttons, which change colour when hot.
    QProxyStyle::polish(widget);
    // Hot titles and buttons need hover events.
    if (qobject_cast<QMenuBar*>(widget) || isExpandButton(widget)
        || (qobject_cast<QToolButton*>(widget) && toolBarOf(widget)))
        widget->setAttribute(Qt::WA_Hover);
}
