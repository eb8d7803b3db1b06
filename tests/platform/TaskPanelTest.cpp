// Tests of the task panel: groups, caption clicks, the shown flag, themes and group lookup.
#include "CTaskPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <set>

namespace {

// A point inside every theme's caption bar, clear of the rounded corner and of the text.
const QPoint kCaptionPoint(6, 10);

class TaskPanelTest : public ::testing::Test {
protected:
    TaskPanelTest()
    {
        // 240 pixels wide and tall enough for all three groups, so a folded group's freed space
        // shows up in where the next group sits.
        panel.resize(240, 600);
        for (const char* name : {"Default DataBase", "Projects", "Archive"}) {
            auto* page = new QLabel(QString("page of %1").arg(name));
            // Each page is at least 120 pixels tall, so folding its group must shrink it by more
            // than the 100 pixels that CaptionClickTogglesExpanded checks for.
            page->setMinimumHeight(120);
            pages.push_back(page);
            // addGroup reparents the page into its group, as the first test checks, so the panel's
            // destruction frees the labels; pages keeps only pointers to compare against.
            panel.addGroup(name, page);
        }
    }

    // Waits for the window to be exposed and drains events so geometry and grab() reflect a real
    // layout. An ASSERT here only leaves this helper, not the calling test.
    void showPanel()
    {
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        QApplication::processEvents();
    }

    // Renders the group off screen and samples the single pixel at kCaptionPoint, which the theme
    // tests compare across styles.
    QRgb captionPixel(int index) { return panel.group(index)->grab().toImage().pixel(kCaptionPoint); }

    CTaskPanel panel;
    std::vector<QWidget*> pages;
};

TEST_F(TaskPanelTest, AddsGroupsInOrderAndOwnsTheirContent)
{
    // A fresh panel has theme 2 before any setTheme call.
    EXPECT_EQ(panel.groupCount(), 3);
    EXPECT_EQ(panel.theme(), 2);
    for (int i = 0; i < 3; ++i) {
        CTaskPanelGroup* g = panel.group(i);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->item(), pages[static_cast<size_t>(i)]);
        EXPECT_EQ(g->item()->parentWidget(), g);
        EXPECT_TRUE(g->isShown());
        EXPECT_TRUE(g->isExpanded());
        EXPECT_FALSE(g->isSpecial());
    }
    EXPECT_EQ(panel.group(1)->caption(), "Projects");
    // Both a negative index and one equal to the count are out of range and give null rather than
    // a group.
    EXPECT_EQ(panel.group(-1), nullptr);
    EXPECT_EQ(panel.group(3), nullptr);

    // A group may be created with no content; it still takes the next index, 3.
    CTaskPanelGroup* empty = panel.addGroup("Empty", nullptr);
    EXPECT_EQ(panel.group(3), empty);
    EXPECT_EQ(empty->item(), nullptr);
}

TEST_F(TaskPanelTest, CaptionClickTogglesExpanded)
{
    showPanel();
    CTaskPanelGroup* g = panel.group(1);
    // The signal carries the group's index and its new expanded state, read below as at(0) and
    // at(1).
    QSignalSpy spy(&panel, &CTaskPanel::groupExpandedChanged);
    const int openHeight = g->height();
    const int nextTop = panel.group(2)->y();

    // (40, 8) lies in the caption band, like kCaptionPoint, so this press counts as a caption
    // click.
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(40, 8));
    QApplication::processEvents();
    EXPECT_FALSE(g->isExpanded());
    EXPECT_FALSE(pages[1]->isVisible());
    EXPECT_LT(g->height(), openHeight - 100);
    // The next group's top moves up by about the freed page height, so the panel relayouts rather
    // than just repainting the folded group.
    EXPECT_LT(panel.group(2)->y(), nextTop - 100);   // the groups below move up
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_FALSE(spy.at(0).at(1).toBool());

    // A click below the caption does not fold the group.
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(40, 8));
    QApplication::processEvents();
    // After the click above has unfolded the group again, height() - 5 falls inside the page area
    // rather than the caption.
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(40, g->height() - 5));
    EXPECT_TRUE(g->isExpanded());
    EXPECT_TRUE(pages[1]->isVisible());
    // Unfolding restores the exact previous height, so no layout slack accumulates across a fold
    // and unfold.
    EXPECT_EQ(g->height(), openHeight);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(1).at(1).toBool());

    // Setting the state it already has reports nothing.
    g->setExpanded(true);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(TaskPanelTest, ShownIsTheGroupsOwnFlag)
{
    // Before the panel is ever visible the flag still answers as set.
    CTaskPanelGroup* first = panel.group(0);
    // The flag can be changed while nothing has ever been shown.
    first->setShown(false);
    EXPECT_FALSE(first->isShown());
    first->setShown(true);
    EXPECT_TRUE(first->isShown());
    // isShown() is set, but isVisible() is false because the panel itself is not yet shown; the
    // two answers differ.
    EXPECT_FALSE(first->isVisible());

    showPanel();
    EXPECT_TRUE(first->isVisible());
    const int firstTop = first->y();
    first->setShown(false);
    QApplication::processEvents();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(panel.groupCount(), 3);
    // Group 1 moves up into group 0's old top, while the group count stays 3.
    EXPECT_EQ(panel.group(1)->y(), firstTop);   // a hidden group takes no room

    // Hiding the whole window changes no group's flag.
    panel.hide();
    EXPECT_FALSE(first->isShown());
    EXPECT_TRUE(panel.group(1)->isShown());
    first->setShown(true);
    showPanel();
    EXPECT_TRUE(first->isVisible());
    // Showing the group again puts it back at its old top, ahead of the others.
    EXPECT_EQ(first->y(), firstTop);
}

TEST_F(TaskPanelTest, ThemesPaintClearlyDifferentCaptions)
{
    showPanel();
    std::set<QRgb> captions;
    // SCOPED_TRACE tags each failure with the style under test.
    for (const int style : {0, 2, 6}) {
        SCOPED_TRACE(style);
        panel.setTheme(style);
        EXPECT_EQ(panel.theme(), style);
        const QRgb plain = captionPixel(0);
        captions.insert(plain);

        const QImage before = panel.group(0)->grab().toImage();
        panel.group(0)->setSpecial(true);
        const QImage after = panel.group(0)->grab().toImage();
        panel.group(0)->setSpecial(false);
        // The top 20 rows are compared as whole images, since the special state may change any
        // pixel of the caption, not just the sampled one.
        const QRect captionBand(0, 0, before.width(), 20);
        EXPECT_NE(before.copy(captionBand), after.copy(captionBand));   // the special group stands out
    }
    // Three distinct sampled pixels mean styles 0, 2 and 6 each paint a differing caption colour
    // at kCaptionPoint.
    EXPECT_EQ(captions.size(), 3u);

    // An unknown style paints as 6.
    panel.setTheme(6);
    const QRgb classic = captionPixel(0);
    panel.setTheme(7);
    // Both the reported theme and the painted caption fall back to 6 for style 7.
    EXPECT_EQ(panel.theme(), 6);
    EXPECT_EQ(captionPixel(0), classic);
}

TEST_F(TaskPanelTest, GroupOfFindsTheGroupOfANestedChild)
{
    auto* page = new QWidget;
    auto* inner = new QWidget(page);
    auto* label = new QLabel("deep", inner);
    // The page is two widget levels above the label, so groupOf has to walk up through several
    // parents to reach group 3.
    panel.addGroup("Nested", page);

    EXPECT_EQ(panel.groupOf(label), 3);
    EXPECT_EQ(panel.groupOf(inner), 3);
    EXPECT_EQ(panel.groupOf(page), 3);
    EXPECT_EQ(panel.groupOf(pages[1]), 1);
    // A group widget maps to its own index.
    EXPECT_EQ(panel.groupOf(panel.group(2)), 2);

    QWidget stranger;
    EXPECT_EQ(panel.groupOf(&stranger), -1);
    // The panel holds the groups but lies outside every one of them, so it gets -1 like an
    // unrelated widget.
    EXPECT_EQ(panel.groupOf(&panel), -1);
    EXPECT_EQ(panel.groupOf(nullptr), -1);
}

} // namespace
