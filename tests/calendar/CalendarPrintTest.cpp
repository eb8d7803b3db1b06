// Print Preview and Print of the shown days, through the one page renderer.
#include "CalendarCommands.h"
#include "CalendarPrinting.h"
#include "CalendarViewTestSupport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace cal;

namespace {
// Switches to week view and adds three events from 27 February to 2 March 2024. One has a subject
// starting with '*', and one spans from Thursday midnight to Saturday midnight.
void week_with_events(CalendarPage& page)
{
    page.view()->OnCommand(calcmd::WeekView);
    page.add("planning", at(2024, 2, 27, 9), at(2024, 2, 27, 10));
    page.add("*cancelled", at(2024, 2, 28, 14), at(2024, 2, 28, 15));
    page.add("trip", at(2024, 2, 29, 0), at(2024, 3, 2, 0), 6);
}

// The pages of a PDF file, as its page objects.
int pdf_pages(const QString& path)
{
    QFile file(path);
    // It gives -1 when the file cannot be opened, so the callers' count comparisons fail.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(file.readAll());
    // The pattern needs a character other than 's' after /Page, so /Pages tree nodes are not
    // counted.
    return static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

// Prints the page's view to a PDF file on A4 and returns the planned pages; `printed` gets the
// pages the file holds.
std::vector<calui::PrintPage> print_to_pdf(CalendarPage& page, const calui::CalendarPrintOptions& o, int& printed,
                                           std::pair<int, int> range = {0, 0})
{
    TempDir out;
    const QString pdf = QString::fromStdString(out.file("calendar.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setOutputFileName(pdf);
    // A positive first page selects a page range; the default {0, 0} prints every page.
    if (range.first > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(range.first, range.second);
    }
    const QRect paper = printer.pageLayout().paintRectPixels(printer.resolution());
    // The plan is computed for the paint rect moved to the origin, which has the same size as the
    // printed area, so planned and printed counts can be compared.
    const auto plan = calui::calendar_print_pages(&printer, paper.translated(-paper.topLeft()), *page.control(), o);
    EXPECT_TRUE(calui::print_calendar(printer, *page.control(), o));
    printed = pdf_pages(pdf);
    return plan;
}

// The pages hold the shown days once each, in order.
void expect_days_covered(const std::vector<calui::PrintPage>& pages, DayRange shown, int step)
{
    // Each page must start where the previous one ended and hold a multiple of step days, and the
    // last must end where the shown range ends, so no day is skipped or repeated.
    Day next = shown.first;
    for (const auto& p : pages) {
        EXPECT_EQ(p.days.first, next);
        EXPECT_EQ(p.days.count % step, 0);
        next = p.days.first + p.days.count;
    }
    EXPECT_EQ(next, shown.first + shown.count);
}

}  // namespace

TEST(CalendarPrint, PageRendererPaintsTheShownWeek)
{
    CalendarPage page;
    week_with_events(page);
    QImage image(850, 1100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Renders page 0 with default options onto a white image. Sampling every second pixel for one
    // fill colour checks that it covers an area, without pixel-exact expectations.
    calui::render_calendar_page(painter, image.rect(), *page.control(), calui::CalendarPrintOptions{}, 0);
    painter.end();
    int important = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            important += QColor(image.pixel(x, y)) == QColor(255, 148, 132);
    EXPECT_GT(important, 50);
    // The title spans the Monday-to-Sunday week that holds the events.
    EXPECT_EQ(calui::shown_days_title(page.control()->content()), "26 February 2024 - 3 March 2024");
}

TEST(CalendarPrint, PreviewRendersPagesOfTheWeek)
{
    CalendarPage page;
    week_with_events(page);
    int pages = -1;
    // page.fill runs on the dialog the command opens; updatePreview is called first so pageCount
    // reflects the rendered pages.
    page.fill = [&pages](QDialog& d) {
        auto* preview = d.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(preview, nullptr);
        preview->updatePreview();
        pages = preview->pageCount();
    };
    page.view()->OnCommand(calcmd::PrintPreview);
    ASSERT_EQ(page.dialogs.size(), 1u);
    EXPECT_EQ(page.dialogs[0].className, "QPrintPreviewDialog");
    EXPECT_EQ(pages, 1);
}

TEST(CalendarPrint, PrintToAPdfFileWritesIt)
{
    CalendarPage page;
    week_with_events(page);
    TempDir out;
    const QString pdf = QString::fromStdString(out.file("week.pdf"));
    // application_printer is shared, so pointing it at a file lets the accepted Print dialog write
    // there, and the name is cleared at the end for later tests.
    QPrinter& printer = calui::application_printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    page.dialogAnswer = QDialog::Accepted;
    page.view()->OnCommand(calcmd::Print);
    ASSERT_EQ(page.dialogs.size(), 1u);
    EXPECT_EQ(page.dialogs[0].className, "QPrintDialog");
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file must start with the PDF header and exceed 1000 bytes.
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
    EXPECT_GT(file.size(), 1000);
    printer.setOutputFileName(QString());
}

TEST(CalendarPrint, PageSetupKeepsTheCalendarPrintOptions)
{
    CalendarPage page;
    page.dialogAnswer = QDialog::Accepted;
    const auto before = calui::calendar_print_options();
    page.view()->OnCommand(calcmd::PageSetup);
    ASSERT_EQ(page.dialogs.size(), 1u);
    EXPECT_EQ(page.dialogs[0].objectName, "CalendarPageSetupDialog");
    // Accepting Page Setup without changes must leave the shared print options as they were.
    EXPECT_EQ(calui::calendar_print_options(), before);
}

TEST(CalendarPrint, DayViewsSplitTheirDaysAndHoursOverPages)
{
    CalendarPage page;
    page.add("planning", at(2024, 2, 27, 9), at(2024, 2, 27, 10));
    int printed = 0;
    calui::CalendarPrintOptions o;
    // The work week on one page; then a day or two per page.
    EXPECT_EQ(print_to_pdf(page, o, printed).size(), 1u);
    EXPECT_EQ(printed, 1);
    struct Row { int daysPerPage; std::vector<int> counts; };
    // daysPerPage splits the five shown days into pages of that many, with the last page taking
    // the rest: 2 gives 2, 2, 1, and 7 gives one page of 5. Each page spans the options'
    // dayFrom..dayTo minutes.
    for (const Row& r : {Row{1, {1, 1, 1, 1, 1}}, Row{2, {2, 2, 1}}, Row{7, {5}}}) {
        o.daysPerPage = r.daysPerPage;
        const auto pages = print_to_pdf(page, o, printed);
        std::vector<int> counts;
        for (const auto& p : pages) {
            counts.push_back(p.days.count);
            EXPECT_EQ(p.fromMinute, o.dayFrom);
            EXPECT_EQ(p.toMinute, o.dayTo);
        }
        EXPECT_EQ(counts, r.counts) << r.daysPerPage;
        EXPECT_EQ(printed, static_cast<int>(pages.size()));
        expect_days_covered(pages, page.control()->shownDays(), 1);
    }
    // A whole day at five minutes a row is too many rows for one page: the hours go on.
    page.view()->OnCommand(calcmd::DayView);
    page.view()->OnCommand(calcmd::TimeScale5);
    o = {};
    o.dayFrom = 0;
    o.dayTo = 1440;
    // At five minutes a row, a whole day is 1440 / 5 = 288 rows. Adjacent pages share a boundary
    // minute, each span is a multiple of 5, and the pages show the same day.
    const auto pages = print_to_pdf(page, o, printed);
    ASSERT_GT(pages.size(), 2u);
    EXPECT_EQ(printed, static_cast<int>(pages.size()));
    EXPECT_EQ(pages.front().fromMinute, 0);
    EXPECT_EQ(pages.back().toMinute, 1440);
    for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
        EXPECT_EQ(pages[i].toMinute, pages[i + 1].fromMinute);
        EXPECT_EQ(pages[i].days, page.control()->shownDays());
        EXPECT_EQ((pages[i].toMinute - pages[i].fromMinute) % 5, 0);
    }
    // A page range prints only those pages.
    print_to_pdf(page, o, printed, {2, 3});
    EXPECT_EQ(printed, 2);
}

TEST(CalendarPrint, WeeksAndMonthsGoOnAsManyPagesAsTheirEventsNeed)
{
    CalendarPage page;
    page.view()->OnCommand(calcmd::MonthView);
    int printed = 0;
    // An empty month fits on one page.
    EXPECT_EQ(print_to_pdf(page, {}, printed).size(), 1u);
    EXPECT_EQ(printed, 1);
    for (int i = 0; i < 60; ++i)
        page.add("busy " + std::to_string(i), at(2024, 2, 28, 8), at(2024, 2, 28, 9));
    // Sixty events on 28 February overflow the month page, so it spreads over more pages, each
    // holding whole weeks (step 7).
    auto pages = print_to_pdf(page, {}, printed);
    EXPECT_GT(pages.size(), 1u);
    EXPECT_EQ(printed, static_cast<int>(pages.size()));
    expect_days_covered(pages, page.control()->shownDays(), 7);
    // The crowded week has a page to itself.
    const auto crowded = std::find_if(pages.begin(), pages.end(), [](const calui::PrintPage& p) {
        return p.days.first <= day(2024, 2, 28) && day(2024, 2, 28) < p.days.first + p.days.count;
    });
    ASSERT_NE(crowded, pages.end());
    EXPECT_EQ(crowded->days.count, 7);

    page.view()->OnCommand(calcmd::WeekView);
    // In week view the crowded day splits the week over pages of whole days.
    pages = print_to_pdf(page, {}, printed);
    EXPECT_GT(pages.size(), 1u);
    EXPECT_EQ(printed, static_cast<int>(pages.size()));
    expect_days_covered(pages, page.control()->shownDays(), 1);
    // Every page paints: the renderer draws each planned page of the week.
    QImage image(850, 1100, QImage::Format_RGB32);
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        // Each page is drawn on black, so a white pixel near the corner shows the renderer filled
        // the background for every page index.
        image.fill(Qt::black);
        QPainter painter(&image);
        calui::render_calendar_page(painter, image.rect(), *page.control(), {}, i);
        painter.end();
        EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::white)) << i;
    }
}

TEST(CalendarPrint, DaysPerPageFromPageSetupReachThePreview)
{
    CalendarPage page;
    page.add("planning", at(2024, 2, 27, 9), at(2024, 2, 27, 10));
    const calui::CalendarPrintOptions before = calui::calendar_print_options();
    page.dialogAnswer = QDialog::Accepted;
    // Sets the Page Setup spin box to 1 before the dialog is accepted.
    page.fill = [](QDialog& d) {
        auto* days = d.findChild<QSpinBox*>();
        ASSERT_NE(days, nullptr);
        days->setValue(1);
    };
    page.view()->OnCommand(calcmd::PageSetup);
    EXPECT_EQ(calui::calendar_print_options().daysPerPage, 1);
    int pages = -1;
    page.dialogAnswer = QDialog::Rejected;
    page.fill = [&pages](QDialog& d) {
        auto* preview = d.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(preview, nullptr);
        preview->updatePreview();
        pages = preview->pageCount();
    };
    page.view()->OnCommand(calcmd::PrintPreview);
    EXPECT_EQ(pages, 5);   // the work week, a day a page
    // calendar_print_options returns a shared, assignable object, so the test restores it for
    // later tests.
    calui::calendar_print_options() = before;
}
