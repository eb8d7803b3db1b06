// The keyboard focus stays plainly visible under the flat look: a dialog rendered with the focus on
// each control and away from it differs by at least a whole ring around that control.
#include "CFlatCtrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A dialog laid out like the Move and check-in dialogs: combo boxes, two radio buttons, a check
// box, OK and Cancel, and an edit that holds the focus while a control is looked at without it.
class FocusDialog : public QDialog {
public:
    FocusDialog()
    {
        setFixedSize(340, 190);
        edit = new QLineEdit(QStringLiteral("name"), this);
        edit->setGeometry(10, 10, 200, 22);
        combo = new QComboBox(this);
        combo->addItems({QStringLiteral("Default DataBase"), QStringLiteral("Projects")});
        combo->setGeometry(10, 42, 200, 22);
        version = new QRadioButton(QStringLiteral("Version Repository"), this);
        version->setGeometry(10, 74, 150, 18);
        version->setChecked(true);
        baseline = new QRadioButton(QStringLiteral("BaseLine Repository"), this);
        baseline->setGeometry(170, 74, 160, 18);
        watch = new QCheckBox(QStringLiteral("add this file into watch list"), this);
        watch->setGeometry(10, 102, 220, 18);
        ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setGeometry(70, 150, 75, 23);
        ok->setDefault(true);
        cancel = new QPushButton(QStringLiteral("CANCEL"), this);
        cancel->setGeometry(155, 150, 75, 23);
        CFlatCtrl::applyTo(this);
    }
    QLineEdit* edit;
    QComboBox* combo;
    QRadioButton* version;
    QRadioButton* baseline;
    QCheckBox* watch;
    QPushButton* ok;
    QPushButton* cancel;
};

// The dialog as drawn with the focus on `control`, moved there as the Tab key moves it; the edit
// gets it back without the Tab key, which would select its text.
QImage focusedOn(FocusDialog& dialog, QWidget* control)
{
    control->setFocus(control == dialog.edit ? Qt::OtherFocusReason : Qt::TabFocusReason);
    QApplication::processEvents();
    return dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels that differ between two renderings, within `area`.
int changedPixels(const QImage& a, const QImage& b, const QRect& area)
{
    const QRect inside = area.intersected(a.rect());
    int changed = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return changed;
}

TEST(FocusMark, FocusIsPlainlyVisibleOnEveryKindOfControl)
{
    // A blinking caret in the edit would change pixels of its own.
    QApplication::setCursorFlashTime(0);
    FocusDialog dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    struct Case {
        const char* what;
        QWidget* control;
    };
    const Case cases[] = {
        {"combo box", dialog.combo}, {"radio button", dialog.version}, {"other radio button", dialog.baseline},
        {"check box", dialog.watch}, {"OK", dialog.ok},                {"Cancel", dialog.cancel},
    };
    for (const Case& c : cases) {
        const QImage without = focusedOn(dialog, dialog.edit);
        const QImage with = focusedOn(dialog, c.control);
        ASSERT_TRUE(c.control->hasFocus()) << c.what;
        // At least one full ring of pixels around the text or the control, not a few corners;
        // counted on the control and a small margin, where its mark belongs.
        const QRect area = c.control->geometry().adjusted(-3, -3, 3, 3);
        const int changed = changedPixels(without, with, area);
        const int oneRing = 2 * (std::min(c.control->width(), 60) + c.control->height());
        EXPECT_GE(changed, oneRing) << c.what << ": " << changed << " pixels changed";
        // The mark goes with the focus.
        EXPECT_EQ(changedPixels(without, focusedOn(dialog, dialog.edit), area), 0) << c.what;
        RecordProperty(c.what, changed);
    }
}

}  // namespace
