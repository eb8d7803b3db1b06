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
#include <gtest/gtest.h>

using namespace cal;

namespace {
void week_with_events(CalendarPage& page)
{
    page.view()->OnCommand(calcmd::WeekView);
    page.add("planning", at(2024, 2, 27, 9), at(2024, 2, 27, 10));
    page.add("*cancelled", at(2024, 2, 28, 14), at(2024, 2, 28, 15));
    page.add("trip", at(2024, 2, 29, 0), at(2024, 3, 2, 0), 6);
}
}  // namespace

TEST(CalendarPrint, PageRendererPaintsTheShownWeek)
{
    CalendarPage page;
    week_with_events(page);
    QImage image(850, 1100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    calui::render_calendar_page(painter, image.rect(), *page.control(), calui::CalendarPrintOptions{});
    painter.end();
    int important = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            important += QColor(image.pixel(x, y)) == QColor(255, 148, 132);
    EXPECT_GT(important, 50);
    EXPECT_EQ(calui::shown_days_title(page.control()->content()), "26 February 2024 - 3 March 2024");
}

TEST(CalendarPrint, PreviewRendersPagesOfTheWeek)
{
    CalendarPage page;
    week_with_events(page);
    int pages = -1;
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
    QPrinter& printer = calui::application_printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    page.dialogAnswer = QDialog::Accepted;
    page.view()->OnCommand(calcmd::Print);
    ASSERT_EQ(page.dialogs.size(), 1u);
    EXPECT_EQ(page.dialogs[0].className, "QPrintDialog");
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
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
    EXPECT_EQ(calui::calendar_print_options(), before);
}
