// The demo window and dialog in the installed theme: the whole frame takes the look, not only single parts.
#include "CFlatCtrl.h"
#include "CMyCommandBarsTheme.h"
#include "DemoDialog.h"
#include "DemoWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {
TEST(DemoWindow, MainProgramsBarsTakeTheTheme)
{
    CMyCommandBarsTheme::install();
    {
        DemoWindow window;
        window.resize(900, 400);
        window.show();
        QApplication::processEvents();
        const QImage bar = window.menuBar()->grab().toImage();
        EXPECT_EQ(bar.pixel(bar.width() - 2, bar.height() / 2) | 0xFF000000, CMyCommandBarsTheme::kMenuBackground);
        QToolBar* standard = window.standardBar();
        const QImage tools = standard->grab().toImage();
        const int x = tools.width() - 20;   // past the buttons
        const int bottom = tools.height();
        for (int y = 1; y < bottom; y += 3)
            EXPECT_EQ(tools.pixelColor(x, y),
                      CMyCommandBarsTheme::lineColorAt(y, 0, bottom, QColor(CMyCommandBarsTheme::kQuilletLineTop),
                                                       QColor(CMyCommandBarsTheme::kQuilletLineBottom)))
                << "row " << y;
        EXPECT_EQ(window.menuTitled(QStringLiteral("&Help"))->actions().size(), 3);
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

TEST(DemoWindow, DialogControlsAllHaveFlatFrames)
{
    DemoDialog dialog;
    const QList<QWidget*> controls = dialog.findChildren<QWidget*>();
    int framed = 0;
    for (QWidget* w : controls)
        framed += CFlatCtrl::of(w) != nullptr;
    EXPECT_EQ(framed, 8);   // two edits, a rich edit, a combo box, three buttons and the framed label
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (!edit->parentWidget()->inherits("QComboBox")) {
            EXPECT_NE(CFlatCtrl::of(edit), nullptr);
        }
}
} // namespace
