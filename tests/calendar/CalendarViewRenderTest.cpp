// Each view painted into an image and probed: where an event lands, struck-out subjects, Tuesdays.
#include "CalendarCommands.h"
#include "CalendarViewTestSupport.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QImage>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace cal;

namespace {

// Fill expected inside an event box of label 1, the label CalendarPage::add gives when none is
// passed; the tests compare whole pixels against it, so a change of the label colours breaks them.
const QColor Important(255, 148, 132);   // label 1
// Fill expected at an empty spot of a Tuesday cell in the themed month view; other days, other
// looks and the week view must not show it.
const QColor TuesdayRed(230, 128, 128);

// The fonts the painter used for each subject, as the view's drawing hook left them.
std::map<std::string, QFont> record_fonts(CalendarPage& page)
{
    // Keyed by subject, so two events with one subject would leave only the font of the one drawn
    // last.
    std::map<std::string, QFont> fonts;
    auto& hook = page.control()->notifications().beforeDrawThemeObject;
    auto original = hook;
    // The wrapper calls the saved hook first and then reads the style it left, so the fonts
    // recorded are those the theme chose, and the painting is the same as without the wrapper.
    hook = [&fonts, original](calui::DrawObject& o) {
        original(o);
        if (o.event)
            fonts[o.event->subject] = o.style.subjectFont;
    };
    // Rendering the control runs the hook once for each drawn object; objects without an event are
    // passed over.
    page.grab();
    // Put back before returning: the wrapper holds a reference to the local map, which is gone
    // once this function ends, so no later paint may reach it.
    hook = original;
    return fonts;
}

}  // namespace

TEST(CalendarRender, EventLandsOnItsTimeRowAndDayColumn)
{
    CalendarPage page;
    page.add("probe", at(2024, 2, 28, 10), at(2024, 2, 28, 11));   // Wednesday, the third work day
    page.control()->setScaleInterval(30);
    const auto& c = page.control()->content();
    const QImage image = page.grab();
    const auto g = page.control()->geometryFor(page.control()->rect());
    ASSERT_EQ(g.days.size(), 5u);
    // Index 2 of the five shown days; its area is the part of the column that holds the time
    // cells.
    const QRect column = g.days[2].area;
    EXPECT_EQ(g.days[2].day, day(2024, 2, 28));
    // Top of the 10:00 row: the body's top, less what is scrolled away, plus 10 * 60 / 30 = 20
    // rows of rowHeight pixels each, since the scale was set to 30 minutes a row.
    const int rowTop = g.body.top() - c.scrollPixels + (10 * 60 / 30) * c.rowHeight;
    // Inside: two rows down from 10:00, in the Wednesday column.
    const QPoint inside(column.left() + column.width() / 3, rowTop + c.rowHeight);
    // A third of the column's width keeps the probe off the column's edges.
    EXPECT_EQ(QColor(image.pixel(inside)), Important);
    // Not the row above 10:00, nor the Tuesday column at the same time.
    EXPECT_NE(QColor(image.pixel(inside.x(), rowTop - c.rowHeight / 2)), Important);
    // The same height in the Tuesday column, index 1, must show no event fill.
    EXPECT_NE(QColor(image.pixel(g.days[1].area.left() + g.days[1].area.width() / 3, inside.y())), Important);
}

TEST(CalendarRender, OverlappingEventsSitSideBySide)
{
    CalendarPage page;
    page.add("a", at(2024, 2, 28, 10), at(2024, 2, 28, 11));
    page.add("b", at(2024, 2, 28, 10, 30), at(2024, 2, 28, 12));
    // Each call computes the geometry afresh from the control's current rect.
    const QRect a = page.boxOf("a"), b = page.boxOf("b");
    ASSERT_FALSE(a.isNull());
    // Overlapping in time, the boxes are laid side by side: a ends left of where b begins, and b,
    // starting half an hour later, has its top lower.
    EXPECT_LT(a.right(), b.left());
    EXPECT_LT(a.top(), b.top());
}

TEST(CalendarRender, SubjectsBeginningWithAStarAreStruckOutInDayViewsUnderTheTheme)
{
    CalendarPage page;
    page.add("*x", at(2024, 2, 28, 9), at(2024, 2, 28, 10));
    page.add("x*", at(2024, 2, 28, 11), at(2024, 2, 28, 12));
    // Recorded from one render; two entries mean each event was drawn, one font per subject.
    auto fonts = record_fonts(page);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_TRUE(fonts["*x"].strikeOut());
    EXPECT_TRUE(fonts["*x"].bold());
    EXPECT_FALSE(fonts["x*"].strikeOut());
    // The struck-out font is really used: the two boxes paint differently though the text is alike.
    const QImage image = page.grab();
    const QRect s = page.boxOf("*x"), p = page.boxOf("x*");
    // The two subjects hold the same characters, so a difference in the 30 by 14 pixels at the top
    // left of each box, inset 6 from the left and 1 from the top, can only come from the font.
    EXPECT_NE(image.copy(s.adjusted(6, 1, 0, 0)).copy(0, 0, 30, 14), image.copy(p.adjusted(6, 1, 0, 0)).copy(0, 0, 30, 14));
    // Theme 0 is the default look, under which a leading star is no longer struck out.
    page.view()->SetCalendarTheme(0);
    fonts = record_fonts(page);
    EXPECT_FALSE(fonts["*x"].strikeOut());
}

TEST(CalendarRender, TuesdaysAreReddishInTheThemedMonthViewOnly)
{
    CalendarPage page;
    page.view()->OnCommand(calcmd::MonthView);
    // Each probe renders afresh, so it sees the theme and view in force when it is called; a day
    // not in the grid gives (-1,-1) and a failed expectation rather than a stop.
    const auto probe = [&page](Day d) {
        const QPoint p = page.dayPoint(d);
        EXPECT_GE(p.x(), 0) << "day not shown: " << d;
        return QColor(page.grab().pixel(p));
    };
    // The February Tuesdays shown, and the last Tuesday of January, which the month grid also
    // shows.
    for (Day tuesday : {day(2024, 2, 6), day(2024, 2, 13), day(2024, 2, 27), day(2024, 1, 30)})
        EXPECT_EQ(probe(tuesday), TuesdayRed) << tuesday;
    // Wednesday the 14th lies between them and must not take the Tuesday colour.
    EXPECT_NE(probe(day(2024, 2, 14)), TuesdayRed);
    // Another month: 15 July 2025 is a Tuesday in the grid around 10 July.
    page.control()->showDays(day(2025, 7, 10));
    EXPECT_EQ(probe(day(2025, 7, 15)), TuesdayRed);
    // Not under the default look, and not in the week view.
    page.view()->SetCalendarTheme(0);
    EXPECT_NE(probe(day(2025, 7, 15)), TuesdayRed);
    // Back to theme 6, so that only the change of view is tested below.
    page.view()->SetCalendarTheme(6);
    page.view()->OnCommand(calcmd::WeekView);
    // The second day shown in the week view.
    EXPECT_NE(probe(page.control()->shownDays().first + 1), TuesdayRed);
}

TEST(CalendarRender, WeekAndMonthCellsListTheirEventsAndMarkMore)
{
    CalendarPage page;
    page.view()->OnCommand(calcmd::MonthView);
    for (int i = 0; i < 12; ++i)
        page.add("busy " + std::to_string(i), at(2024, 2, 21, 8 + i % 10), at(2024, 2, 21, 9 + i % 10));
    page.add("single", at(2024, 2, 28, 8), at(2024, 2, 28, 9));
    const auto g = page.control()->geometryFor(page.control()->rect());
    // Only the crowded day counts hidden events; the 28th with its single event, and every other
    // day, shows all it has.
    for (const auto& d : g.days) {
        if (d.day == day(2024, 2, 21))
            EXPECT_GT(d.hidden, 0);
        else
            EXPECT_EQ(d.hidden, 0);
    }
    const QRect single = page.boxOf("single");
    ASSERT_FALSE(single.isNull());
    const QImage image = page.grab();
    // Three pixels in from the box's right edge at half its height the label fill shows.
    EXPECT_EQ(QColor(image.pixel(single.right() - 3, single.center().y())), Important);
    page.view()->OnCommand(calcmd::WeekView);
    // The same event still gets a box once the week view is shown.
    EXPECT_FALSE(page.boxOf("single").isNull());
}

// An event's tool tip shows its subject and location as plain text, whatever markup they hold.
TEST(CalendarRender, ToolTipsShowSubjectAndLocationAsPlainText)
{
    CalendarPage page;
    // Tags, an ampersand and an image tag: if the tool tip took any of them as HTML, the plain
    // text below would lose it.
    const std::string subject = "<b>Board</b> & <img src=\"/etc/hosts\"> <i>x</i>";
    StoredEvent added = page.add(subject, at(2024, 2, 28, 9), at(2024, 2, 28, 10));
    // The location is set afterwards through the store, and populate reloads the control so the
    // tool tip sees it.
    added.event.location = "<u>Room</u> 1";
    ASSERT_TRUE(page.store().changeEvent(added.event).ok);
    page.control()->populate();
    const QPoint p = page.centreOf(subject);
    ASSERT_NE(p, QPoint(-1, -1));
    // A tool tip event at the box's centre, as the widget would get on hovering; QToolTip::text
    // then gives what is shown.
    QHelpEvent help(QEvent::ToolTip, p, page.control()->mapToGlobal(p));
    QCoreApplication::sendEvent(page.control(), &help);
    // Turning the tip from HTML back into plain text undoes any escaping; the raw subject and
    // location survive that only if they were escaped, while unescaped tags would be dropped.
    const QString shown = QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
    // endsWith allows other lines before the subject; the location follows on its own line.
    EXPECT_TRUE(shown.endsWith(QString::fromStdString(subject) + QStringLiteral("\n<u>Room</u> 1")))
        << QToolTip::text().toStdString();
    // Hidden so no tip carries into the next test.
    QToolTip::hideText();
}

TEST(CalendarRender, RedrawLockRepaintsOnceWhenReleased)
{
    CalendarPage page;
    const int before = page.control()->repaintCount();
    {
        // While the lock is held the scale, the contents and the theme all change, each of which
        // would otherwise repaint.
        calui::RedrawLock hold(page.control());
        page.control()->setScaleInterval(15);
        page.control()->populate();
        page.control()->setTheme(0);
        EXPECT_EQ(page.control()->repaintCount(), before);
    }
    // Releasing the lock repaints exactly once.
    EXPECT_EQ(page.control()->repaintCount(), before + 1);
}
