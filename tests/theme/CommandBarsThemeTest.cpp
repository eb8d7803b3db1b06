// The command-bar theme drawn into images: toolbar lines, popup items, the menu bar and toolbar buttons.
#include "CMyCommandBarsTheme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <set>

namespace {
using Theme = CMyCommandBarsTheme;

// These are the two colours the toolbar lines blend between from top to bottom, used to compute
// the line colour expected at a row.
const QColor kLineTop(Theme::kQuilletLineTop);
const QColor kLineBottom(Theme::kQuilletLineBottom);

// The shared fixture for every theme test, including the parameterised suites below.
class CommandBarsTheme : public ::testing::Test {
protected:
    // install() makes the theme the application style and returns it, so tests can call its
    // painting methods directly. TearDown puts Fusion back so the theme does not leak into later
    // tests.
    void SetUp() override { theme = Theme::install(); }
    void TearDown() override { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    // Number of pixels of exactly `color` inside `area` of `image`.
    static int count(const QImage& image, const QRect& area, QRgb color)
    {
        int n = 0;
        // The area is clipped to the image first, so an action rectangle reaching past an edge
        // never reads outside it.
        const QRect r = area.intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += (image.pixel(x, y) | 0xFF000000) == color;
        return n;
    }

    Theme* theme = nullptr;
};

// Lines fall on every third row starting at row 1: rows 1, 4 up to 19. Each such row must equal
// lineColorAt for that row and every other row must differ from it, which checks both where lines
// go and how they blend on a really painted bar.
TEST_F(CommandBarsTheme, TwentyPixelToolBarHasALineEveryThirdRow)
{
    QWidget window;
    auto* bar = new QToolBar(&window);
    bar->setMovable(false);
    bar->setFixedSize(80, 20);
    const QImage image = bar->grab().toImage();
    ASSERT_EQ(image.height(), 20);

    const std::set<int> lineRows{1, 4, 7, 10, 13, 16, 19};
    for (int y = 0; y < 20; ++y) {
        const QColor line = Theme::lineColorAt(y, 0, 20, kLineTop, kLineBottom);
        if (lineRows.count(y))
            EXPECT_EQ(image.pixelColor(40, y), line) << "row " << y;
        else
            EXPECT_NE(image.pixelColor(40, y), line) << "row " << y;
    }
    // Rows between the lines carry the gradient from its top colour down.
    const QColor top = image.pixelColor(40, 0);
    // Row 0 is not a line, so it shows the gradient's first colour, allowed 3 per channel for
    // rounding.
    EXPECT_NEAR(top.red(), 140, 3);
    EXPECT_NEAR(top.green(), 163, 3);
    EXPECT_NEAR(top.blue(), 196, 3);
}

TEST_F(CommandBarsTheme, LineColourBlendsByRowAndSurvivesBarsWithoutHeight)
{
    struct Case { int y, top, bottom; QColor expected; };
    // The blend is expected to follow t = (y - top) / (bottom - top): row 1 of a 20-row bar gives
    // 0.05, and row 11 of a bar from 10 to 12 gives 0.5. Rows at or above top give the top colour,
    // row `bottom` gives the bottom one, and a bar with bottom not below top gives the top colour.
    const Case cases[] = {
        {1, 0, 20, QColor(119, 147, 185)},    // t = 0.05, each channel rounded down
        {19, 0, 20, QColor(76, 112, 166)},
        {11, 10, 12, QColor(98, 130, 176)},   // the middle of a two-row bar
        {0, 0, 20, kLineTop},
        {20, 0, 20, kLineBottom},
        {5, 5, 5, kLineTop},                  // no height: no division
        {3, 10, 2, kLineTop},
        {-7, 0, 20, kLineTop},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Theme::lineColorAt(c.y, c.top, c.bottom, kLineTop, kLineBottom), c.expected)
            << c.y << " in [" << c.top << "," << c.bottom << ")";
    // Blending a colour with itself must give it back at any row.
    EXPECT_EQ(Theme::lineColorAt(3, 0, 7, Qt::white, Qt::white), QColor(Qt::white));

    // Painting bars of no height draws nothing; a one-row bar gets no line.
    QImage image(10, 2, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        theme->fillBarBackground(&p, QRect(0, 0, 10, 0), Theme::Bar::ToolBar);
        theme->fillBarBackground(&p, QRect(0, 0, 10, -3), Theme::Bar::ToolBar);
    }
    EXPECT_EQ(image.pixelColor(5, 0), QColor(Qt::black));
    {
        QPainter p(&image);
        theme->fillBarBackground(&p, QRect(0, 0, 10, 1), Theme::Bar::ToolBar);
    }
    EXPECT_NE(image.pixelColor(5, 0), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(5, 0), Theme::lineColorAt(0, 0, 1, kLineTop, kLineBottom));
    EXPECT_EQ(image.pixelColor(5, 1), QColor(Qt::black));
}

// One popup item state: the fill expected near its corners and the only text colour expected
// anywhere in the image.
struct ItemCase {
    const char* name;
    bool enabled;
    bool selected;
    QRgb fill;
    QRgb text;
};

// gtest prints the case name in failure messages and test names instead of the struct's raw bytes.
void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class PopupItemColours : public CommandBarsTheme, public ::testing::WithParamInterface<ItemCase> {};

// One item is drawn through the installed style into an image pre-filled with the menu background.
// Pixels near opposite corners of the item must be the fill, more than 10 pixels must be the
// expected text colour, and the other listed text colours must not appear at all.
TEST_P(PopupItemColours, FillAndTextFollowTheState)
{
    const ItemCase& c = GetParam();
    QImage image(200, 20, QImage::Format_RGB32);
    image.fill(QColor(Theme::kMenuBackground));
    QStyleOptionMenuItem option;
    option.rect = QRect(1, 0, 198, 20);
    option.menuRect = image.rect();
    option.text = QStringLiteral("Delete");
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.checkType = QStyleOptionMenuItem::NotCheckable;
    option.fontMetrics = QFontMetrics(QApplication::font());
    option.state = (c.enabled ? QStyle::State_Enabled : QStyle::State_None)
                   | (c.selected ? QStyle::State_Selected : QStyle::State_None);
    {
        QPainter p(&image);
        p.setFont(QApplication::font());
        QApplication::style()->drawControl(QStyle::CE_MenuItem, &option, &p);
    }
    EXPECT_EQ(image.pixel(3, 1) | 0xFF000000, c.fill);
    EXPECT_EQ(image.pixel(190, 18) | 0xFF000000, c.fill);
    EXPECT_GT(count(image, image.rect(), c.text), 10);
    for (QRgb other : {Theme::kText, Theme::kHighlightText, Theme::kDisabledPopupText})
        if (other != c.text) {
            EXPECT_EQ(count(image, image.rect(), other), 0);
        }
}

// The cases expect a disabled item to stay unfilled and grey even when selected; only an enabled
// selected item takes the highlight.
INSTANTIATE_TEST_SUITE_P(
    Theme, PopupItemColours,
    ::testing::Values(ItemCase{"Normal", true, false, Theme::kMenuBackground, Theme::kText},
                      ItemCase{"Hot", true, true, Theme::kHighlightFill, Theme::kHighlightText},
                      ItemCase{"Disabled", false, false, Theme::kMenuBackground, Theme::kDisabledPopupText},
                      ItemCase{"DisabledAndSelected", false, true, Theme::kMenuBackground, Theme::kDisabledPopupText}),
    [](const ::testing::TestParamInfo<ItemCase>& info) { return info.param.name; });

TEST_F(CommandBarsTheme, PopupMenuDrawsMarksSeparatorShortcutAndFrame)
{
    QMenu menu;
    QAction* view = menu.addAction(QStringLiteral("&View File"));
    QAction* next = menu.addAction(QStringLiteral("Find &Next"));
    next->setEnabled(false);
    QAction* calendar = menu.addAction(QStringLiteral("&Calendar and Plan"));
    calendar->setCheckable(true);
    calendar->setChecked(true);
    menu.addSeparator();
    QMenu* sub = menu.addMenu(QStringLiteral("Change &View"));
    sub->addAction(QStringLiteral("&Day"));
    QAction* find = menu.addAction(QStringLiteral("&Find\tCtrl+F"));
    // The keyboard sits on the disabled item, so finding no highlight fill anywhere in the image
    // shows that it was left unfilled.
    menu.setActiveAction(next);   // a disabled item under the keyboard still is not filled
    menu.adjustSize();
    const QImage image = menu.grab().toImage();
    const int w = image.width();

    // Opposite corners in the frame colour show that the frame runs around the whole popup.
    EXPECT_EQ(image.pixel(0, 0) | 0xFF000000, Theme::kPopupFrame);
    EXPECT_EQ(image.pixel(w - 1, image.height() - 1) | 0xFF000000, Theme::kPopupFrame);
    EXPECT_GT(count(image, menu.actionGeometry(view), Theme::kText), 10);
    EXPECT_GT(count(image, menu.actionGeometry(next), Theme::kDisabledPopupText), 10);
    EXPECT_EQ(count(image, image.rect(), Theme::kHighlightFill), 0);

    // The check mark in the box left of the caption.
    const QRect checkRow = menu.actionGeometry(calendar);
    // The check mark is looked for from 2 pixels left of the row over 18 columns.
    EXPECT_GT(count(image, QRect(checkRow.left() - 2, checkRow.top(), 18, checkRow.height()), Theme::kText), 5);
    // The caption starts 16 pixels in.
    EXPECT_EQ(count(image, QRect(checkRow.left() + 12, checkRow.top(), 4, checkRow.height()), Theme::kText), 0);

    // The submenu triangle, 8 to 11 pixels from the right.
    const QRect subRow = menu.actionGeometry(sub->menuAction());
    const int right = subRow.x() + subRow.width();
    const int middle = subRow.y() + subRow.height() / 2;
    // Two text-coloured probes lie on the triangle, one on the middle row and one three rows
    // higher and a pixel further left; the probe 3 pixels right of the first must be background.
    EXPECT_EQ(image.pixel(right - 10, middle) | 0xFF000000, Theme::kText);
    EXPECT_EQ(image.pixel(right - 11, middle - 3) | 0xFF000000, Theme::kText);
    EXPECT_EQ(image.pixel(right - 7, middle) | 0xFF000000, Theme::kMenuBackground);

    // The separator line runs from x = 16 to 14 short of the right edge, just above the next item.
    const int lineY = subRow.top() - 1;
    // The probes at 16 and w - 15 are on the line, and their neighbours at 15 and w - 14 are
    // background, so both ends are exact.
    EXPECT_EQ(image.pixel(16, lineY) | 0xFF000000, Theme::kSeparator);
    EXPECT_EQ(image.pixel(w - 15, lineY) | 0xFF000000, Theme::kSeparator);
    EXPECT_EQ(image.pixel(15, lineY) | 0xFF000000, Theme::kMenuBackground);
    EXPECT_EQ(image.pixel(w - 14, lineY) | 0xFF000000, Theme::kMenuBackground);

    // The shortcut ends 19 pixels or a little more from the right edge.
    const QRect findRow = menu.actionGeometry(find);
    const int findRight = findRow.x() + findRow.width();
    // With no text in the last 19 columns and some in the 5 before them, the shortcut ends between
    // 19 and 24 pixels from the edge.
    EXPECT_EQ(count(image, QRect(findRight - 19, findRow.top(), 19, findRow.height()), Theme::kText), 0);
    EXPECT_GT(count(image, QRect(findRight - 24, findRow.top(), 5, findRow.height()), Theme::kText), 0);
}

// WCAG contrast ratio of two colours: 1 for the same, 21 for black on white.
double contrast(QColor a, QColor b)
{
    auto luminance = [](QColor c) {
        // Each channel in 0..1 is linearised and weighted to a luminance, and the ratio is
        // (lighter + 0.05) / (darker + 0.05): black on white gives 1.05 / 0.05 = 21.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast between any pixel of `area` and the colour at its right end: the text.
double textContrast(const QImage& image, const QRect& area)
{
    const QRect r = area.intersected(image.rect());
    // The background is read one pixel in from the right end at mid-height, where item text does
    // not reach. A rectangle holding only background scores 1.
    const QColor background = image.pixelColor(r.right() - 1, r.center().y());
    double best = 1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), background));
    return best;
}

// When the widget is a combo box, the theme must hand the list back to standard colours. The drawn
// item needs a contrast of at least 4.5 and no pixel of the theme's text colour.
TEST_F(CommandBarsTheme, ComboBoxListKeepsReadableStandardColours)
{
    QComboBox combo;
    combo.addItems({QStringLiteral("Default DataBase"), QStringLiteral("Projects"), QStringLiteral("Archive")});
    combo.resize(200, combo.sizeHint().height());
    combo.setCurrentIndex(1);

    // One item as the list's delegate draws it: with the combo box as the widget.
    QImage item(200, 20, QImage::Format_RGB32);
    item.fill(combo.palette().color(QPalette::Base));
    QStyleOptionMenuItem option;
    option.initFrom(&combo);
    option.rect = item.rect();
    option.menuRect = item.rect();
    option.text = QStringLiteral("Default DataBase");
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.checkType = QStyleOptionMenuItem::NotCheckable;
    option.state = QStyle::State_Enabled;
    {
        QPainter p(&item);
        QApplication::style()->drawControl(QStyle::CE_MenuItem, &option, &p, &combo);
    }
    EXPECT_GE(textContrast(item, item.rect()), 4.5);
    EXPECT_EQ(count(item, item.rect(), Theme::kText), 0);

    // The opened list: the items that are not current are as readable.
    combo.showPopup();
    QAbstractItemView* view = combo.view();
    const QImage list = view->grab().toImage();
    combo.hidePopup();
    for (int row : {0, 2}) {
        const QRect rect = view->visualRect(combo.model()->index(row, 0));
        ASSERT_FALSE(rect.isEmpty());
        EXPECT_GE(textContrast(list, rect), 4.5) << "row " << row;
        EXPECT_EQ(count(list, rect, Theme::kMenuBackground), 0) << "row " << row;
    }

    // Menus keep the theme's size for the same text; the list keeps the base style's.
    QMenu menu;
    menu.addAction(option.text);
    // With a menu as the widget the height is the theme's; with the combo box the size is exactly
    // the base style's, so the theme's sizing applies only to menus.
    EXPECT_EQ(QApplication::style()->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(10, 10), &menu).height(),
              Theme::popupItemHeight(menu.fontMetrics().height()));
    EXPECT_EQ(QApplication::style()->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(10, 10), &combo),
              theme->baseStyle()->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(10, 10), &combo));
}

TEST_F(CommandBarsTheme, PopupItemIsAtLeastSeventeenPixelsHigh)
{
    for (int pixelSize : {5, 8, 12, 20, 30}) {
        QMenu menu;
        QFont font = QApplication::font();
        font.setPixelSize(pixelSize);
        menu.setFont(font);
        QAction* action = menu.addAction(QStringLiteral("Add &Memo"));
        menu.adjustSize();
        const int fontHeight = QFontMetrics(font).height();
        // An item is the font height plus 2, never under 17: a font height of 13 gives max(17, 15)
        // = 17, and 20 gives 22.
        const int expected = std::max(17, fontHeight + 2);
        EXPECT_EQ(menu.actionGeometry(action).height(), expected) << "pixel size " << pixelSize;
        if (fontHeight + 2 < 17) {
            EXPECT_EQ(menu.actionGeometry(action).height(), 17);
        }
    }
}

TEST_F(CommandBarsTheme, PopupItemWidthHoldsCaptionShortcutAndMargins)
{
    QMenu menu;
    QAction* action = menu.addAction(QStringLiteral("&Add File\tCtrl+A"));
    menu.adjustSize();
    const QFontMetrics fm = menu.fontMetrics();
    const int caption = fm.size(Qt::TextShowMnemonic, QStringLiteral("&Add File")).width();
    const int shortcut = fm.horizontalAdvance(QStringLiteral("Ctrl+A"));
    // The caption is measured with mnemonics processed, so the ampersand takes no width. 60 pixels
    // of margins and gap are added: a 50-pixel caption and a 40-pixel shortcut give 150.
    EXPECT_EQ(menu.actionGeometry(action).width(), caption + shortcut + 60);
}

TEST_F(CommandBarsTheme, MenuBarIsDarkWithRoomAroundEachTitle)
{
    QMainWindow window;
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Quit"));
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setEnabled(false);
    window.resize(400, 200);
    window.show();
    QApplication::processEvents();

    const QFontMetrics fm = bar->fontMetrics();
    const QRect title = bar->actionGeometry(file->menuAction());
    // Each title is its caption plus 16 pixels across and 8 down. The space right of the titles is
    // menu background, and the disabled Help title uses the bar's disabled text colour.
    EXPECT_EQ(title.size(), fm.size(Qt::TextShowMnemonic, QStringLiteral("&File")) + QSize(16, 8));
    const QImage image = bar->grab().toImage();
    EXPECT_EQ(image.pixel(image.width() - 3, image.height() / 2) | 0xFF000000, Theme::kMenuBackground);
    EXPECT_GT(count(image, title, Theme::kText), 5);
    EXPECT_GT(count(image, bar->actionGeometry(help->menuAction()), Theme::kDisabledBarText), 5);

    // A hot or open title is filled and lit.
    QStyleOptionMenuItem option;
    option.rect = QRect(0, 0, 60, 24);
    option.text = QStringLiteral("&File");
    // Selected and sunken together stand for a hot or open title. The image starts black, so any
    // pixel the style left unpainted would fail the fill probe.
    option.state = QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_Sunken;
    QImage hot(60, 24, QImage::Format_RGB32);
    hot.fill(Qt::black);
    {
        QPainter p(&hot);
        QApplication::style()->drawControl(QStyle::CE_MenuBarItem, &option, &p, bar);
    }
    EXPECT_EQ(hot.pixel(1, 1) | 0xFF000000, Theme::kHighlightFill);
    EXPECT_GT(count(hot, hot.rect(), Theme::kHighlightText), 5);
}

// An icon whose three variants are solid red (normal), green (hot) and blue (disabled).
QIcon threeStateIcon(QSize size)
{
    // Each variant is a distinct solid colour, so a single probed pixel tells which one the style
    // drew.
    auto solid = [size](Qt::GlobalColor c) {
        QPixmap pixmap(size);
        pixmap.fill(c);
        return pixmap;
    };
    QIcon icon;
    icon.addPixmap(solid(Qt::red), QIcon::Normal);
    icon.addPixmap(solid(Qt::green), QIcon::Active);
    icon.addPixmap(solid(Qt::blue), QIcon::Disabled);
    return icon;
}

TEST_F(CommandBarsTheme, ToolBarButtonPutsCaptionUnderImageInsideTheBarBorders)
{
    QMainWindow window;
    QToolBar* bar = window.addToolBar(QStringLiteral("Standard"));
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 22));
    QAction* checkIn = bar->addAction(threeStateIcon(QSize(24, 22)), QStringLiteral("Check In"));
    QAction* up = bar->addAction(threeStateIcon(QSize(24, 22)), QStringLiteral("Up"));
    window.move(400, 300);   // away from the pointer, so that no button is hot
    window.show();
    QApplication::processEvents();

    QWidget* button = bar->widgetForAction(checkIn);
    const QFontMetrics fm = button->fontMetrics();
    // The image box is the icon and 7 pixels; the caption needs 10 more than its width.
    const int captionWidth = fm.size(Qt::TextShowMnemonic, QStringLiteral("Check In")).width();
    // The Check In caption plus 10 exceeds 31, so the caption sets that button's width; its height
    // is the font height, the 22-pixel icon and 10 more.
    ASSERT_GT(captionWidth + 10, 31);
    EXPECT_EQ(button->sizeHint(), QSize(captionWidth + 10, fm.height() + 22 + 10));
    // The Up caption plus 10 stays under 31, so the image box of 24 + 7 = 31 sets that button's
    // width.
    ASSERT_LT(fm.size(Qt::TextShowMnemonic, QStringLiteral("Up")).width() + 10, 31);
    EXPECT_EQ(bar->widgetForAction(up)->sizeHint().width(), 31);
    // A top of 5 and a bar 10 taller than its button leave 5 pixels of bar above and below.
    EXPECT_EQ(button->geometry().top(), 5);
    EXPECT_EQ(bar->height(), button->height() + 10);

    const QImage image = button->grab().toImage();
    const int x = button->width() / 2;
    // No button is hot, so the icon shows its normal red variant, and the caption below the 22
    // icon rows is in the text colour.
    EXPECT_EQ(image.pixelColor(x, 3 + 11), QColor(Qt::red));
    EXPECT_GT(count(image, QRect(0, 22, button->width(), button->height() - 22), Theme::kText), 10);
}

// Button state flags and whether the button has a menu, with the icon variant the theme should
// draw for them.
struct IconCase {
    const char* name;
    QStyle::State state;
    bool hasMenu;
    Qt::GlobalColor expected;
};

void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }

class BarIcons : public CommandBarsTheme, public ::testing::WithParamInterface<IconCase> {};

// The control is drawn directly from an option, so states such as hot and disabled together can be
// set without moving the mouse.
TEST_P(BarIcons, VariantFollowsTheState)
{
    const IconCase& c = GetParam();
    QMainWindow window;
    QToolBar* bar = window.addToolBar(QStringLiteral("Standard"));
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(bar->addAction(QStringLiteral("x"))));
    ASSERT_NE(button, nullptr);

    QStyleOptionToolButton option;
    option.initFrom(button);
    option.rect = QRect(0, 0, 40, 50);
    option.iconSize = QSize(24, 22);
    option.icon = threeStateIcon(option.iconSize);
    option.text = QStringLiteral("Check Out");
    option.state = c.state;
    option.features = c.hasMenu ? QStyleOptionToolButton::HasMenu : QStyleOptionToolButton::None;
    QImage image(40, 50, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter p(&image);
        QApplication::style()->drawComplexControl(QStyle::CC_ToolButton, &option, &p, button);
    }
    EXPECT_EQ(image.pixelColor(20, 3 + 11), QColor(c.expected));
}

// Per these cases, hot or pressed shows the Active variant, checked alone stays normal, and
// disabled shows the Disabled variant even when hot. With a menu popped up, the choice flips:
// hovered shows normal, while checked shows Active.
INSTANTIATE_TEST_SUITE_P(
    Theme, BarIcons,
    ::testing::Values(
        IconCase{"Normal", QStyle::State_Enabled, false, Qt::red},
        IconCase{"Hot", QStyle::State_Enabled | QStyle::State_MouseOver, false, Qt::green},
        IconCase{"Pressed", QStyle::State_Enabled | QStyle::State_Sunken, false, Qt::green},
        IconCase{"Checked", QStyle::State_Enabled | QStyle::State_On, false, Qt::red},
        IconCase{"DisabledAndHot", QStyle::State_MouseOver, false, Qt::blue},
        IconCase{"PoppedUp", QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_MouseOver, true, Qt::red},
        IconCase{"PoppedUpChecked", QStyle::State_Enabled | QStyle::State_Sunken | QStyle::State_On, true, Qt::green}),
    [](const ::testing::TestParamInfo<IconCase>& info) { return info.param.name; });

// A split button asks for no size at all, so it takes no room on the bar.
TEST_F(CommandBarsTheme, SplitButtonsHaveNoRoomOnTheBar)
{
    QMainWindow window;
    QToolBar* bar = window.addToolBar(QStringLiteral("Standard"));
    auto* split = new QToolButton;
    split->setText(QStringLiteral("Split"));
    split->setMenu(new QMenu(split));
    split->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addWidget(split);
    EXPECT_EQ(split->sizeHint(), QSize(0, 0));
}

// Five text buttons cannot fit in a 160-pixel window, so the toolbar shows its extension button,
// found by the object name Qt gives it. The theme makes that button 13 pixels wide and draws its
// marks in the text colour.
TEST_F(CommandBarsTheme, ExpandButtonAppearsWhenButtonsDoNotFit)
{
    QMainWindow window;
    QToolBar* bar = window.addToolBar(QStringLiteral("Standard"));
    bar->setMovable(false);
    for (const char* text : {"Create Repository", "Delete Repository", "Check In", "Check Out", "View File"})
        bar->addAction(QString::fromLatin1(text));
    window.resize(160, 120);
    window.show();
    QApplication::processEvents();

    auto* expand = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(expand, nullptr);
    ASSERT_TRUE(expand->isVisible());
    EXPECT_EQ(expand->width(), 13);
    const QImage image = bar->grab().toImage();
    const QRect area = expand->geometry();
    // The down triangle near the bottom and the chevrons near the top, in the text colour.
    EXPECT_GT(count(image, area.adjusted(0, area.height() - 10, 0, 0), Theme::kText), 3);
    EXPECT_GT(count(image, area.adjusted(0, 0, 0, -(area.height() - 14)), Theme::kText), 8);
}

} // namespace
