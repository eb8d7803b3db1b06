// The flat frame over a dialog's controls: its colours, which controls take it, and that it stays on top.
#include "CFlatCtrl.h"
#include "FocusMark.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {
// Each expected colour is read from the application palette when the check runs, so the tests
// follow whatever palette is active: Dark for the shadow edge, Light for the highlight edge, Base
// inside.
QRgb shadow() { return QGuiApplication::palette().color(QPalette::Active, QPalette::Dark).rgb(); }
QRgb highlight() { return QGuiApplication::palette().color(QPalette::Active, QPalette::Light).rgb(); }
QRgb windowColor() { return QGuiApplication::palette().color(QPalette::Active, QPalette::Base).rgb(); }

// Forces the alpha byte to full so a grabbed pixel compares equal to a QRgb from the palette,
// which is always opaque.
QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xFF000000; }

// A child that paints itself solid red.
class RedCover : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills its whole rect, so any pixel that is not red over it must be painted by something
    // lying above it.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

// One control kind for the parameterised frame test: a name for messages and test labels, a
// factory that builds the control as a child of the given parent, and whether the ring inside the
// frame is checked.
struct Kind {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
    bool innerRing;   // the control's own border is thicker than one pixel
};

// Lets gtest print a parameter by its name rather than as raw bytes in failure messages.
void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class FlatFrame : public ::testing::TestWithParam<Kind> {};

TEST_P(FlatFrame, PaintsSunkenOnePixelFrame)
{
    QDialog dialog;
    QWidget* control = GetParam().make(&dialog);
    control->setGeometry(10, 10, 120, 40);
    // The dialog holds only this control, so exactly one frame is expected.
    ASSERT_EQ(CFlatCtrl::applyTo(&dialog), 1);
    const QImage image = control->grab().toImage();
    const int w = image.width(), h = image.height();
    ASSERT_EQ(w, 120);
    ASSERT_EQ(h, 40);
    // Top and left stop at w-2 and h-2 because the far corners belong to the highlight edges; with
    // w=120 the top row is probed at x 0, 5, 60 and 118.
    for (int x : {0, 5, w / 2, w - 2})
        EXPECT_EQ(at(image, x, 0), shadow()) << "top x=" << x;
    for (int y : {0, 5, h / 2, h - 2})
        EXPECT_EQ(at(image, 0, y), shadow()) << "left y=" << y;
    for (int x : {0, 5, w / 2, w - 1})
        EXPECT_EQ(at(image, x, h - 1), highlight()) << "bottom x=" << x;
    for (int y : {0, 5, h / 2, h - 1})
        EXPECT_EQ(at(image, w - 1, y), highlight()) << "right y=" << y;
    if (GetParam().innerRing) {
        // For kinds with a thicker own border, the pixel just inside the frame on each side must
        // show the Base colour, not that border.
        for (QPoint p : {QPoint(w / 2, 1), QPoint(1, h / 2), QPoint(w / 2, h - 2), QPoint(w - 2, h / 2)})
            EXPECT_EQ(at(image, p.x(), p.y()), windowColor()) << p.x() << "," << p.y();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Theme, FlatFrame,
    ::testing::Values(
        Kind{"LineEdit", [](QWidget* p) { return new QLineEdit(QStringLiteral("text"), p); }, true},
        Kind{"RichEdit", [](QWidget* p) { return new QTextEdit(QStringLiteral("rich"), p); }, true},
        Kind{"MultiLineEdit", [](QWidget* p) { return new QPlainTextEdit(QStringLiteral("memo"), p); }, true},
        Kind{"PushButton", [](QWidget* p) { return new QPushButton(QStringLiteral("OK"), p); }, false},
        Kind{"ComboBox",
             [](QWidget* p) {
                 auto* c = new QComboBox(p);
                 c->addItem(QStringLiteral("one"));
                 return c;
             },
             false},
        Kind{"FramedLabel",
             [](QWidget* p) {
                 auto* l = new QLabel(QStringLiteral("static"), p);
                 l->setFrameStyle(QFrame::Box | QFrame::Plain);
                 return l;
             },
             false}),
    [](const ::testing::TestParamInfo<Kind>& info) { return info.param.name; });

TEST(FlatCtrl, ApplyToLeavesOtherWidgetsAndInnerPartsAlone)
{
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    auto* combo = new QComboBox(&dialog);
    // Editable so the combo owns an inner line edit, which must not take a frame of its own.
    combo->setEditable(true);
    auto* spin = new QSpinBox(&dialog);
    auto* plainLabel = new QLabel(QStringLiteral("caption"), &dialog);
    auto* check = new QCheckBox(QStringLiteral("watch"), &dialog);

    // Only the edit and the combo count; the spin box, the plain label and the check box stay
    // unframed.
    EXPECT_EQ(CFlatCtrl::applyTo(&dialog), 2);
    EXPECT_NE(CFlatCtrl::of(edit), nullptr);
    EXPECT_NE(CFlatCtrl::of(combo), nullptr);
    EXPECT_EQ(CFlatCtrl::of(combo->lineEdit()), nullptr);
    EXPECT_EQ(CFlatCtrl::of(spin), nullptr);
    EXPECT_EQ(CFlatCtrl::of(spin->findChild<QLineEdit*>()), nullptr);
    EXPECT_EQ(CFlatCtrl::of(plainLabel), nullptr);
    EXPECT_EQ(CFlatCtrl::of(check), nullptr);
    // A check box takes a focus mark instead; framed controls mark the focus with their frame.
    EXPECT_NE(FocusMark::of(check), nullptr);
    EXPECT_EQ(FocusMark::of(edit), nullptr);

    // Binding a dialog twice gives each control still one frame.
    CFlatCtrl::applyTo(&dialog);
    // A second applyTo adds no second frame child, and apply on an already framed control returns
    // the frame it has.
    EXPECT_EQ(edit->findChildren<CFlatCtrl*>().size(), 1);
    EXPECT_EQ(CFlatCtrl::apply(edit), CFlatCtrl::of(edit));
    // Null input is expected to give 0 and null rather than fail.
    EXPECT_EQ(CFlatCtrl::applyTo(nullptr), 0);
    EXPECT_EQ(CFlatCtrl::apply(nullptr), nullptr);
}

TEST(FlatCtrl, FollowsResizeStaysOnTopAndLetsClicksThrough)
{
    QDialog dialog;
    auto* button = new QPushButton(QStringLiteral("Browse"), &dialog);
    button->setGeometry(0, 0, 80, 24);
    CFlatCtrl::apply(button);
    // Clicks on the frame reach the control.
    EXPECT_EQ(dialog.childAt(0, 0), button);
    EXPECT_EQ(dialog.childAt(40, 12), button);

    // Resized after apply so the probes below use the new 100 by 30 size.
    button->resize(100, 30);
    // A child the control gets later, covering all of it, still lies under the frame.
    auto* cover = new RedCover(button);
    cover->setGeometry(button->rect());
    cover->show();

    const QImage image = button->grab().toImage();
    // At the new size the top row at y 0 is shadow, the bottom row at y 29 and right column at x
    // 99 are highlight, and the middle shows the red cover.
    EXPECT_EQ(at(image, 50, 0), shadow());
    EXPECT_EQ(at(image, 50, 29), highlight());
    EXPECT_EQ(at(image, 99, 15), highlight());
    EXPECT_EQ(at(image, 50, 15), QColor(Qt::red).rgb());
    // At the corner the cover is found, not the frame, so the frame stays out of hit testing even
    // above a full-size child.
    EXPECT_EQ(dialog.childAt(0, 0), cover);
}

TEST(FlatCtrl, BorderColorsPerTheme)
{
    // The programs' theme reports 0: a sunken edge of shadow over highlight.
    EXPECT_EQ(CFlatCtrl::GetBorderColor(true).rgb(), shadow());
    EXPECT_EQ(CFlatCtrl::GetBorderColor(false).rgb(), highlight());
    // Theme 1 yields the same sunken pair as the default.
    EXPECT_EQ(CFlatCtrl::borderColorForTheme(1, true).rgb(), shadow());
    EXPECT_EQ(CFlatCtrl::borderColorForTheme(1, false).rgb(), highlight());
    // Other themes draw one colour all round, each its own.
    for (int theme : {2, 3, 4, -1})
        EXPECT_EQ(CFlatCtrl::borderColorForTheme(theme, true), CFlatCtrl::borderColorForTheme(theme, false)) << theme;
    // Neighbouring themes must give different colours.
    EXPECT_NE(CFlatCtrl::borderColorForTheme(2, true), CFlatCtrl::borderColorForTheme(3, true));
    EXPECT_NE(CFlatCtrl::borderColorForTheme(3, true), CFlatCtrl::borderColorForTheme(4, true));
}
} // namespace
