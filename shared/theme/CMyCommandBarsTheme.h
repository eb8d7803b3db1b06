// The programs' own look of the menu bar, popup menus and toolbars: dark grey menus with light
// text, and toolbars in a blue gradient crossed by thin lines.
#pragma once
#include <QColor>
#include <QIcon>
#include <QProxyStyle>

class QMainWindow;

class CMyCommandBarsTheme : public QProxyStyle {
    Q_OBJECT
public:
    // The kinds of command bar the theme tells apart.
    enum class Bar { MenuBar, ToolBar, Popup };
    struct Borders {
        int left, top, right, bottom;
    };

    // The number the theme reports to the flat controls.
    static constexpr int kThemeNumber = 0;

    // Fixed colours of the theme.
    static constexpr QRgb kMenuBackground = 0xFF5B5B5B;    // menu bar and popup background
    static constexpr QRgb kPopupFrame = 0xFF444444;
    static constexpr QRgb kHighlightFill = 0xFF505050;
    static constexpr QRgb kSeparator = 0xFF707070;
    static constexpr QRgb kText = 0xFFFFFEF9;
    static constexpr QRgb kHighlightText = 0xFFFFDF7F;
    static constexpr QRgb kDisabledPopupText = 0xFF919191;
    static constexpr QRgb kDisabledBarText = 0xFFB1B1B1;

    // The four colours of the main program's toolbars.
    static constexpr QRgb kQuilletGradientTop = 0xFF8CA3C4;
    static constexpr QRgb kQuilletGradientBottom = 0xFF5B7DAD;
    static constexpr QRgb kQuilletLineTop = 0xFF7A95BB;
    static constexpr QRgb kQuilletLineBottom = 0xFF4A6FA5;

    // The base style draws everything the theme leaves alone; null takes the desktop's.
    // The theme takes ownership of `base`.
    CMyCommandBarsTheme(QColor gradientTop, QColor gradientBottom, QColor lineTop, QColor lineBottom,
                        QStyle* base = nullptr);

    // Builds the theme with the main program's four colours and makes it the application's
    // style (the application owns it). Call once, before the main window is built.
    static CMyCommandBarsTheme* install();

    QColor gradientTop() const { return m_clrGradientTop; }
    QColor gradientBottom() const { return m_clrGradientBottom; }
    QColor lineTop() const { return m_clrLineTop; }
    QColor lineBottom() const { return m_clrLineBottom; }

    // Colour of the toolbar line at row y of a bar spanning rows [top, bottom): the line colours
    // blended by the row's place in the bar, each channel rounded down. A bar without height
    // gives the top colour.
    static QColor lineColorAt(int y, int top, int bottom, QColor lineTop, QColor lineBottom);
    // Paints the background of a command bar of the given kind in `rect`.
    void fillBarBackground(QPainter* painter, const QRect& rect, Bar bar) const;
    // Border widths of a command bar of the given kind.
    static Borders barBorders(Bar bar);
    // Height of a popup menu item in a font with the given line height.
    static int popupItemHeight(int fontHeight);
    // Which variant of a control's icon is drawn in its state.
    static QIcon::Mode iconMode(bool enabled, bool checked, bool hot, bool pressed, bool poppedUp);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    using QProxyStyle::polish;
    void polish(QWidget* widget) override;

private:
    void drawPopupItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawMenuBarItem(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawBarButton(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
    void drawExpandButton(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
    int mnemonicFlag(const QStyleOption* option, const QWidget* widget) const;

    QColor m_clrGradientTop;
    QColor m_clrGradientBottom;
    QColor m_clrLineTop;
    QColor m_clrLineBottom;
};
