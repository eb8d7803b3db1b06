// The views' display options: the month's shared weekend cell, ends and clocks in week and month
// cells, the day views' second time scale and minutes, and the date picker's border.
#include "CalendarCommands.h"
#include "CalendarViewTestSupport.h"
#include "ScaleTimeZone.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QTest>

#include <set>
#include <gtest/gtest.h>

using namespace cal;

namespace {

// Copies the control's current options, applies the change, sets them back and then calls
// optionsChanged. The tests read content, geometry and pixels only after both calls.
void set_options(CalendarPage& page, const std::function<void(CalendarOptions&)>& change)
{
    CalendarOptions o = page.control()->options();
    change(o);
    page.control()->setOptions(o);
    page.control()->optionsChanged();
}

// A linear search of the laid-out day boxes that returns the first box for the day, or null if the
// day is not shown. Callers assert on the result or dereference it.
const calui::DayBox* box_of(const calui::ViewGeometry& g, Day d)
{
    for (const auto& b : g.days)
        if (b.day == d)
            return &b;
    return nullptr;
}

}  // namespace

TEST(CalendarMonthWeekend, SaturdayAndSundayShareOneCellAndAreHitApart)
{
    CalendarPage page;
    page.view()->OnCommand(calcmd::MonthView);
    page.add("saturday", at(2024, 2, 10, 9), at(2024, 2, 10, 10));
    page.add("sunday", at(2024, 2, 11, 9), at(2024, 2, 11, 10));
    auto g = page.control()->geometryFor(page.control()->rect());
    std::set<int> lefts;
    for (const auto& b : g.days)
        lefts.insert(b.rect.left());
    // With the weekend compressed there are 6 distinct left edges: one for each of the five
    // weekdays and one shared by Saturday and Sunday.
    EXPECT_EQ(lefts.size(), 6u);
    const calui::DayBox* sat = box_of(g, day(2024, 2, 10));
    const calui::DayBox* sun = box_of(g, day(2024, 2, 11));
    const calui::DayBox* fri = box_of(g, day(2024, 2, 9));
    ASSERT_TRUE(sat && sun && fri);
    EXPECT_EQ(sat->rect.left(), sun->rect.left());
    EXPECT_NEAR(sat->rect.width(), fri->rect.width(), 6);   // the last column takes what is left
    // Saturday takes the upper half and Sunday the lower. Together they span exactly from Friday's
    // top to Friday's bottom.
    EXPECT_EQ(sat->half, 1);
    EXPECT_EQ(sun->half, 2);
    EXPECT_EQ(sat->rect.bottom() + 1, sun->rect.top());
    EXPECT_EQ(sat->rect.top(), fri->rect.top());
    EXPECT_EQ(sun->rect.bottom(), fri->rect.bottom());
    // Each half is hit as its own day, its events as themselves.
    struct Probe { QPoint point; Day day; int code; };
    // Points two pixels above a half's bottom fall in that day's all-day area, below any event.
    // Event centres report the event bit together with the all-day area bit.
    const Probe probes[] = {
        {QPoint(sat->rect.center().x(), sat->rect.bottom() - 2), day(2024, 2, 10), calui::HitAllDayArea},
        {QPoint(sun->rect.center().x(), sun->rect.bottom() - 2), day(2024, 2, 11), calui::HitAllDayArea},
        {QPoint(sun->header.center()), day(2024, 2, 11), calui::HitDayHeader},
        {page.centreOf("sunday"), day(2024, 2, 11), calui::HitEvent | calui::HitAllDayArea},
        {page.centreOf("saturday"), day(2024, 2, 10), calui::HitEvent | calui::HitAllDayArea},
    };
    for (const Probe& p : probes) {
        const auto hit = page.control()->hitTest(p.point);
        EXPECT_EQ(hit.day, p.day);
        EXPECT_EQ(hit.code, p.code);
    }
    // The hit's eventIndex maps back through eventAt to the Sunday event.
    EXPECT_EQ(page.control()->eventAt(page.control()->hitTest(page.centreOf("sunday")).eventIndex)->subject, "sunday");
    // A double click on the lower half adds an event, as on any day.
    page.control()->clearSelection();
    // The double click is in Sunday's half, away from its event, so it opens the add dialog.
    QTest::mouseDClick(page.control(), Qt::LeftButton, {}, QPoint(sun->rect.center().x(), sun->rect.bottom() - 2));
    ASSERT_EQ(page.dialogs.size(), 1u);
    EXPECT_TRUE(page.dialogs[0].addMode);

    // Apart, seven columns; with Sunday first and the weekend shared, weeks start on Monday.
    set_options(page, [](CalendarOptions& o) { o.monthViewCompressWeekendDays = false; });
    g = page.control()->geometryFor(page.control()->rect());
    lefts.clear();
    for (const auto& b : g.days)
        lefts.insert(b.rect.left());
    EXPECT_EQ(lefts.size(), 7u);
    EXPECT_NE(box_of(g, day(2024, 2, 10))->rect.left(), box_of(g, day(2024, 2, 11))->rect.left());
    set_options(page, [](CalendarOptions& o) {
        o.firstDayOfWeek = 1;
        o.monthViewCompressWeekendDays = true;
    });
    // The expected 1 is Monday in weekday's numbering, per the comment above, while firstDayOfWeek
    // = 1 is Sunday, as the week-view cases at the end show.
    EXPECT_EQ(weekday(page.control()->shownDays().first), 1);
    g = page.control()->geometryFor(page.control()->rect());
    EXPECT_EQ(box_of(g, day(2024, 2, 10))->rect.left(), box_of(g, day(2024, 2, 11))->rect.left());
}

TEST(CalendarCellTimes, EndsAndClocksFollowTheOptions)
{
    CalendarPage page;
    page.view()->OnCommand(calcmd::MonthView);
    page.add("planning", at(2024, 2, 27, 9), at(2024, 2, 27, 10, 30));
    const auto& c = page.control()->content();
    // The lambda reads the content through a reference each time it is called, so it reflects the
    // options most recently set.
    const auto label = [&] {
        for (const auto& e : c.events)
            if (e.subject == "planning")
                return calui::cell_label(c, e, day(2024, 2, 27));
        return QString();
    };
    EXPECT_EQ(label(), "9:00 planning");
    // The grab is taken before clocks are turned on, as the baseline for the white-pixel count.
    const QImage plain = page.grab();
    set_options(page, [](CalendarOptions& o) { o.monthViewShowEndDate = true; });
    EXPECT_EQ(label(), "9:00 10:30 planning");
    set_options(page, [](CalendarOptions& o) { o.monthViewShowTimeAsClocks = true; });
    EXPECT_EQ(label(), "planning");
    // The clocks are drawn where the times stood: white faces inside the label's colour.
    const QRect box = page.boxOf("planning");
    const QImage clocks = page.grab();
    // Counts pure white pixels in a strip from two pixels inside the box's left edge, 2 × height +
    // 4 wide, which is room for the start and end clock faces.
    const auto whites = [&box](const QImage& image) {
        int n = 0;
        for (int y = box.top() + 1; y < box.bottom(); ++y)
            for (int x = box.left() + 2; x < box.left() + 2 * box.height() + 4; ++x)
                n += QColor(image.pixel(x, y)) == QColor(Qt::white);
        return n;
    };
    EXPECT_EQ(whites(plain), 0);
    EXPECT_GT(whites(clocks), 10);
    // The week view keeps its own options.
    page.view()->OnCommand(calcmd::WeekView);
    // The week view shows only the start time, even though the month options now show ends and
    // clocks.
    EXPECT_EQ(label(), "9:00 planning");
}

TEST(CalendarTimeScales, SecondScaleSitsLeftWithItsZoneAndIsHit)
{
    CalendarPage page;
    auto g = page.control()->geometryFor(page.control()->rect());
    // There is no second time column by default, and the body's left edge is kept to measure the
    // shift later.
    EXPECT_TRUE(g.timeColumn2.isEmpty());
    const QRect bodyBefore = g.body;
    EXPECT_EQ(page.control()->hitTest(g.timeColumn.center()).code, calui::HitTimeScale);

    ScaleTimeZone tokyo;
    tokyo.bias = -540;
    set_options(page, [&](CalendarOptions& o) {
        o.dayViewScale2Visible = true;
        o.dayViewScale2TimeZone = write_scale_time_zone(tokyo);
        o.dayViewScale2Label = "Tokyo";
    });
    g = page.control()->geometryFor(page.control()->rect());
    ASSERT_FALSE(g.timeColumn2.isEmpty());
    // The layout runs, from left to right, second scale, first scale, body. The body moves right
    // by exactly the second column's width.
    EXPECT_EQ(g.timeColumn2.right() + 1, g.timeColumn.left());
    EXPECT_EQ(g.timeColumn.right() + 1, g.body.left());
    EXPECT_EQ(g.body.left() - bodyBefore.left(), g.timeColumn2.width());
    EXPECT_EQ(g.timeColumn2.top(), g.body.top());
    const auto hit2 = page.control()->hitTest(g.timeColumn2.center());
    EXPECT_EQ(hit2.code, calui::HitTimeScale2);
    EXPECT_EQ(page.control()->hitTest(g.timeColumn.center()).code, calui::HitTimeScale);
    // At the same height both scales report the same time, so the second scale changes only its
    // labels, not what a click means.
    EXPECT_EQ(hit2.time, page.control()->hitTest(g.timeColumn.center()).time);
    // Tokyo's clock is ahead of the local one by its distance from UTC less the local distance.
    const int local = QDateTime(QDate(2024, 2, 26), QTime(12, 0)).offsetFromUtc() / 60;
    // Worked case: with a local offset of +60 minutes, local is 60, so scale2Offset is 540 − 60 =
    // 480 minutes. The offset is taken on 26 February, so summer time does not enter into it.
    EXPECT_EQ(page.control()->content().scale2Offset, 540 - local);
    // Without a readable zone the second scale shows the local time.
    set_options(page, [](CalendarOptions& o) { o.dayViewScale2TimeZone = {1, 2, 3}; });
    EXPECT_EQ(page.control()->content().scale2Offset, 0);
    // Not in the week and month views.
    page.view()->OnCommand(calcmd::WeekView);
    EXPECT_TRUE(page.control()->geometryFor(page.control()->rect()).timeColumn2.isEmpty());
}

TEST(CalendarTimeScales, StoredOptionsReachThePaintedView)
{
    CalendarPage page;
    // Working hours from the options: 8:00 is shaded as off-work once the day starts at 10:00.
    const auto colourAt = [&page](int minute) {
        // Takes a fresh grab for each call and reads the pixel at the given minute on 28 February.
        return QColor(page.grab().pixel(page.timePoint(day(2024, 2, 28), minute)));
    };
    const QColor workColour = colourAt(9 * 60);
    set_options(page, [](CalendarOptions& o) { o.workDayStart = 10 * 60; });
    EXPECT_EQ(page.control()->content().options.workDayStart, 10 * 60);
    // With the work day starting at 10:00, 9:00 is no longer drawn in the working colour, while
    // 11:00 still is.
    EXPECT_NE(colourAt(9 * 60), workColour);
    EXPECT_EQ(colourAt(11 * 60), workColour);
    // Minutes on every row: the half-hour rows get their own label in the time column.
    page.control()->setScaleInterval(30);
    const auto g = page.control()->geometryFor(page.control()->rect());
    const auto& c = page.control()->content();
    // At 30 minutes a row, 9:30 is row 19 counted from 0:00. The label rectangle follows the
    // scroll offset, skips the first pixel line and stops 6 pixels short of the column's right
    // edge.
    const QRect halfHourLabel(g.timeColumn.left(), g.body.top() - c.scrollPixels + 19 * c.rowHeight + 1,
                              g.timeColumn.width() - 6, c.rowHeight - 1);   // 9:30
    const auto ink = [&](const QImage& image) {
        int n = 0;
        for (int y = halfHourLabel.top(); y <= halfHourLabel.bottom(); ++y)
            for (int x = halfHourLabel.left(); x <= halfHourLabel.right(); ++x)
                n += QColor(image.pixel(x, y)).lightness() < 128;
        return n;
    };
    const int without = ink(page.grab());
    set_options(page, [](CalendarOptions& o) { o.dayViewTimeScaleShowMinutes = true; });
    // More than 10 extra dark pixels means a minutes label was drawn on the 9:30 row.
    EXPECT_GT(ink(page.grab()), without + 10);
}

TEST(DatePickerBorder, EachStyleFramesThePicker)
{
    CalendarPage page;
    calui::DatePicker* picker = page.view()->formView()->datePicker();
    EXPECT_EQ(picker->borderStyle(), calui::BorderStatic);
    EXPECT_EQ(picker->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
    struct Row { int style; int width; };
    // A 3D border is 2 pixels, the Office and Static borders are 1, and None and the unknown value
    // 42 give no border.
    for (const Row& r : {Row{calui::BorderNone, 0}, Row{calui::Border3D, 2}, Row{calui::BorderOffice, 1},
                         Row{calui::BorderStatic, 1}, Row{42, 0}}) {
        picker->setBorderStyle(r.style);
        // Pending events are run so the new margins are laid out before they and the navigation
        // bar's position are read.
        QApplication::processEvents();
        EXPECT_EQ(picker->contentsMargins(), QMargins(r.width, r.width, r.width, r.width)) << r.style;
        // Qt names its calendar widget's navigation bar qt_calendar_navigationbar. The bar has to
        // start just inside the border.
        QWidget* nav = picker->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
        ASSERT_NE(nav, nullptr);
        EXPECT_EQ(nav->geometry().topLeft(), QPoint(r.width, r.width)) << r.style;
    }
    // The themed one-line border in the look's colour.
    picker->setBorderStyle(calui::BorderOffice);
    QImage image(picker->size(), QImage::Format_RGB32);
    picker->render(&image);
    // The leftmost pixel at mid-height belongs to the one-line Office border, drawn in (141, 178,
    // 227).
    EXPECT_EQ(QColor(image.pixel(0, picker->height() / 2)), QColor(141, 178, 227));
}

TEST(CalendarDisplayOptions, ComeBackDrawnAtTheNextStart)
{
    TempDir conf;
    ScaleTimeZone tokyo;
    tokyo.bias = -540;
    {
        // std::nullopt stores no scale, and the configuration folder persists between the two
        // pages.
        CalendarPage page(std::nullopt, conf.path());
        page.add("planning", at(2024, 2, 27, 9), at(2024, 2, 27, 10, 30));
        set_options(page, [&](CalendarOptions& o) {
            o.monthViewCompressWeekendDays = false;
            o.monthViewShowEndDate = true;
            o.dayViewScale2Visible = true;
            o.dayViewScale2TimeZone = write_scale_time_zone(tokyo);
        });
        // Saves the store and its options before the first page is destroyed, so the second page
        // starts from them.
        page.view()->SaveDataProvider();
    }
    CalendarPage page(std::nullopt, conf.path());
    const auto& c = page.control()->content();
    EXPECT_FALSE(page.control()->geometryFor(page.control()->rect()).timeColumn2.isEmpty());
    const int local = QDateTime(QDate(2024, 2, 26), QTime(12, 0)).offsetFromUtc() / 60;
    // The same offset as in the time-scale test, 540 less the local offset, now read back from the
    // saved zone.
    EXPECT_EQ(c.scale2Offset, 540 - local);
    page.view()->OnCommand(calcmd::MonthView);
    const auto g = page.control()->geometryFor(page.control()->rect());
    // The saved monthViewCompressWeekendDays = false keeps Saturday and Sunday in separate
    // columns.
    EXPECT_NE(box_of(g, day(2024, 2, 10))->rect.left(), box_of(g, day(2024, 2, 11))->rect.left());
    ASSERT_EQ(c.events.size(), 1u);
    EXPECT_EQ(calui::cell_label(c, c.events[0], day(2024, 2, 27)), "9:00 10:30 planning");
}

TEST(CalendarWeekWeekend, SaturdayAndSundayShareOneSlotWhateverTheFirstDay)
{
    // The week of Wednesday 28 February 2024 starting on Monday, Sunday and Saturday.
    struct Case { int firstDay; Day first, sat, sun; };
    // firstDayOfWeek 2 starts the week on Monday 26 February, 1 on Sunday 25 February, and 7 on
    // Saturday 24 February. Saturday and Sunday are whichever of those days fall in that week.
    const Case cases[] = {{2, day(2024, 2, 26), day(2024, 3, 2), day(2024, 3, 3)},
                          {1, day(2024, 2, 25), day(2024, 3, 2), day(2024, 2, 25)},
                          {7, day(2024, 2, 24), day(2024, 2, 24), day(2024, 2, 25)}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.firstDay);
        CalendarPage page;
        set_options(page, [&k](CalendarOptions& o) { o.firstDayOfWeek = k.firstDay; });
        page.view()->OnCommand(calcmd::WeekView);
        page.control()->showDays(day(2024, 2, 28));
        ASSERT_EQ(page.control()->shownDays().first, k.first);
        // Friday 1 March lies in all three weeks, so it serves as the full-slot reference each
        // time.
        const Day sat = k.sat, sun = k.sun, fri = day(2024, 3, 1);
        const auto on = [](Day d, int hour) { return start_of(d) + hour * 60; };
        page.add("saturday", on(sat, 9), on(sat, 10));
        page.add("sunday", on(sun, 9), on(sun, 10));
        page.add("friday", on(fri, 9), on(fri, 10));
        const auto g = page.control()->geometryFor(page.control()->rect());
        // Seven boxes are laid out even though the weekend shares a single slot.
        ASSERT_EQ(g.days.size(), 7u);
        const calui::DayBox* satBox = box_of(g, sat);
        const calui::DayBox* sunBox = box_of(g, sun);
        const calui::DayBox* friBox = box_of(g, fri);
        ASSERT_TRUE(satBox && sunBox && friBox);
        // The weekend halves one slot, Saturday above; every other day has a full slot of its own.
        EXPECT_EQ(satBox->half, 1);
        EXPECT_EQ(sunBox->half, 2);
        EXPECT_EQ(satBox->rect.left(), sunBox->rect.left());
        EXPECT_EQ(satBox->rect.width(), sunBox->rect.width());
        EXPECT_EQ(satBox->rect.bottom() + 1, sunBox->rect.top());
        // The halves may differ by a pixel when the slot's height is odd.
        EXPECT_NEAR(satBox->rect.height(), sunBox->rect.height(), 1);
        std::set<std::pair<int, int>> places;
        for (const auto& b : g.days) {
            if (b.day == sat || b.day == sun)
                continue;
            EXPECT_EQ(b.half, 0);
            // Each full day's height matches the two weekend halves together within 3 pixels.
            EXPECT_NEAR(b.rect.height(), satBox->rect.height() + sunBox->rect.height(), 3);
            places.insert({b.rect.left(), b.rect.top()});
        }
        // The five other days occupy distinct slots, and none of them sits where the weekend slot
        // begins.
        EXPECT_EQ(places.size(), 5u);
        EXPECT_EQ(places.count({satBox->rect.left(), satBox->rect.top()}), 0u);
        // Each half is hit as its own day, its event as itself; Friday is hit in its whole slot.
        struct Probe { QPoint point; Day day; std::string subject; };
        const Probe probes[] = {
            {QPoint(satBox->rect.center().x(), satBox->rect.bottom() - 2), sat, ""},
            {QPoint(sunBox->rect.center().x(), sunBox->rect.bottom() - 2), sun, ""},
            {QPoint(friBox->rect.center().x(), friBox->rect.bottom() - 2), fri, ""},
            {page.centreOf("saturday"), sat, "saturday"},
            {page.centreOf("sunday"), sun, "sunday"},
            {page.centreOf("friday"), fri, "friday"},
        };
        for (const Probe& p : probes) {
            SCOPED_TRACE(p.subject);
            const auto hit = page.control()->hitTest(p.point);
            EXPECT_EQ(hit.day, p.day);
            // Points near a slot's bottom must hit the day itself and no event.
            if (p.subject.empty()) {
                EXPECT_FALSE(hit.code & calui::HitEvent);
            } else {
                ASSERT_TRUE(hit.code & calui::HitEvent);
                EXPECT_EQ(page.control()->eventAt(hit.eventIndex)->subject, p.subject);
            }
        }
    }
}
