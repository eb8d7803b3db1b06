// The calendar's printing through one page renderer.
#include "CalendarPrinting.h"

#include "CalendarControl.h"
#include "DialogRunner.h"
#include "Prompt.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QFormLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace calui {

using namespace cal;

// Built on first call and kept for the program's life, so paper and printer choices made in Print
// Setup stay in force for later previews and prints.
QPrinter& application_printer()
{
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

// The one options object shared by the print commands; calendar_page_setup replaces it only when
// its dialog is accepted.
CalendarPrintOptions& calendar_print_options()
{
    static CalendarPrintOptions options;
    return options;
}

// A month view is titled from `month` whatever its days hold; one day gets its weekday, and
// several days give first and last, e.g. five days starting on a Monday end on that Friday.
QString shown_days_title(const ViewContent& c)
{
    if (c.type == ViewType::Month) {
        const Date d = c.month;
        return date_text(day_from_date(d.year, d.month, 1), "MMMM yyyy");
    }
    if (c.days.count <= 1)
        return date_text(c.days.first, "dddd, d MMMM yyyy");
    return date_text(c.days.first, "d MMMM yyyy") + QStringLiteral(" - ") +
           date_text(c.days.first + c.days.count - 1, "d MMMM yyyy");
}

namespace {

// A page in layout units (screen pixels scaled to the device), with its title and foot taken off.
struct PageFrame {
    double unit = 1;
    QFont font;
    QRect whole;
    QRect title;
    QRect foot;
    QRect area;   // what the view gets
};

// For a device of 600 logical dpi, unit is 6.25, so a page 4800 pixels wide is laid out as 768
// units; devices below 96 dpi keep unit 1.
PageFrame page_frame(const QPaintDevice* device, const QRect& page, const CalendarControl& control,
                     const CalendarPrintOptions& o)
{
    PageFrame f;
    // The page is laid out in screen units: the painter maps them onto the device's resolution, so
    // lines, text and boxes keep the proportions they have on screen.
    f.unit = std::max(1.0, device->logicalDpiY() / 96.0);
    // Fonts in pixels, so the painter's scale is the only one applied to them.
    f.font = control.font();
    // Pixel size from the control's font as resolved, at least 6.
    f.font.setPixelSize(std::max(6, QFontInfo(control.font()).pixelSize()));
    const QFontMetrics fm(f.font);
    f.whole = QRect(static_cast<int>(page.left() / f.unit), static_cast<int>(page.top() / f.unit),
                    static_cast<int>(page.width() / f.unit), static_cast<int>(page.height() / f.unit));
    f.area = f.whole;
    if (o.printHeader) {
        QFont title = f.font;
        title.setPixelSize(f.font.pixelSize() * 9 / 5);
        const int h = QFontMetrics(title).height() * 3 / 2;
        f.title = QRect(f.area.left(), f.area.top(), f.area.width(), h);
        f.area.setTop(f.area.top() + h + fm.height() / 2);
    }
    // The foot holds the date printed and, on a print of several pages, the page number.
    const int h = fm.height() * 3 / 2;
    // The foot takes the last h rows and the area ends on the row just above; the room is kept
    // even when the foot prints nothing.
    f.foot = QRect(f.area.left(), f.area.bottom() - h + 1, f.area.width(), h);
    f.area.setBottom(f.area.bottom() - h);
    return f;
}

// Selections and the current-time mark are dropped so none of them shows on paper; black and white
// also turns the theme off.
ViewContent printed_content(const CalendarControl& control, const CalendarPrintOptions& o)
{
    ViewContent content = control.content();
    content.selectedEvents.clear();
    content.selectedTime.reset();
    content.now.reset();
    content.themed = control.themed() && !o.blackAndWhite;
    return content;
}

// A day view's page: its days, and rows that fill the page with its minutes.
void fit_day_rows(ViewContent& content, const PageFrame& f, const PrintPage& page)
{
    // A probe layout gives the body height; rows are rounded up, e.g. 8:00 to 19:00 at 30 minutes
    // is 22 rows, and a 660-unit body gives rows of 30.
    const int scale = std::max(1, content.scaleMinutes);
    const ViewGeometry probe = layout_view(content, f.area, f.font);
    const int rows = std::max(1, (page.toMinute - page.fromMinute + scale - 1) / scale);
    content.rowHeight = std::max(1, probe.body.height() / rows);
    // Scrolling by fromMinute's rows puts that minute at the body's top: 480 minutes at 30 units
    // per 30 minutes is 480 units.
    content.scrollPixels = page.fromMinute * content.rowHeight / scale;
}

bool all_events_fit(const ViewContent& content, const PageFrame& f)
{
    // A day fits when its cell hid no events.
    const ViewGeometry g = layout_view(content, f.area, f.font);
    return std::all_of(g.days.begin(), g.days.end(), [](const DayBox& d) { return d.hidden == 0; });
}

// Splits `days` into runs of `step` days, each run as long as it can be with every event shown;
// a run of one step is taken whatever it holds.
std::vector<DayRange> runs_that_fit(ViewContent content, const PageFrame& f, DayRange days, int step)
{
    // `content` is a copy, so the trial day ranges set below never reach the caller.
    std::vector<DayRange> runs;
    Day first = days.first;
    const Day end = days.first + days.count;
    while (first < end) {
        int count = step;
        // Grows the run a step at a time while the larger run still fits: for 35 days in steps of
        // 7, if 14 days fit but 21 do not, the run is 14 days.
        while (first + count < end) {
            content.days = {first, count + step};
            if (!all_events_fit(content, f))
                break;
            count += step;
        }
        // The last run is cut at `end`.
        runs.push_back({first, static_cast<int>(std::min<Day>(count, end - first))});
        first += count;
    }
    return runs;
}

}  // namespace

std::vector<PrintPage> calendar_print_pages(QPaintDevice* device, const QRect& page, const CalendarControl& control,
                                            const CalendarPrintOptions& o)
{
    const PageFrame f = page_frame(device, page, control, o);
    ViewContent content = printed_content(control, o);
    const DayRange shown = content.days;
    std::vector<PrintPage> pages;
    if (is_day_view(content.type)) {
        const QFontMetrics fm(f.font);
        // The probe lays out all shown days at once to measure the body the columns and rows
        // share.
        const ViewGeometry probe = layout_view(content, f.area, f.font);
        // Columns narrower than a dozen characters, or rows lower than a line, do not fit.
        const int columnsThatFit = std::max(1, probe.body.width() / std::max(1, fm.averageCharWidth() * 12));
        // 0 days per page means every shown day, then cut to the columns that have room.
        int perPage = o.daysPerPage > 0 ? std::min(o.daysPerPage, shown.count) : shown.count;
        perPage = std::max(1, std::min(perPage, columnsThatFit));
        // `to` is kept at least a minute past `from`, so there is always at least one row.
        const int from = std::clamp(o.dayFrom, 0, 1439);
        const int to = std::clamp(o.dayTo, from + 1, 1440);
        const int scale = std::max(1, content.scaleMinutes);
        const int rows = (to - from + scale - 1) / scale;
        int rowsThatFit = std::max(1, probe.body.height() / std::max(1, fm.height()));
        // Pages break on whole hours where a page holds at least one.
        const int rowsPerHour = 60 % scale == 0 ? 60 / scale : 1;
        if (rowsThatFit >= rowsPerHour)
            rowsThatFit -= rowsThatFit % rowsPerHour;
        // E.g. 22 rows at 30 minutes with 15 rows that fit: 15 drops to 14, giving 2 pages, 11
        // rows each, rounded up to 12, so pages of 8:00 to 14:00 and 14:00 to 19:00.
        const int hourPages = (rows + rowsThatFit - 1) / rowsThatFit;
        int rowsPerPage = (rows + hourPages - 1) / hourPages;
        if (rowsThatFit >= rowsPerHour)
            rowsPerPage = (rowsPerPage + rowsPerHour - 1) / rowsPerHour * rowsPerHour;
        // Days outside, minutes inside: the hour slices of one group of days print one after
        // another, and the last group holds what days remain.
        for (Day d = shown.first; d < shown.first + shown.count; d += perPage)
            for (int m = from; m < to; m += rowsPerPage * scale)
                pages.push_back({{d, static_cast<int>(std::min<Day>(perPage, shown.first + shown.count - d))},
                                 m, std::min(to, m + rowsPerPage * scale)});
        return pages;
    }
    // Week and month views print on one page when every day shows all its events.
    if (all_events_fit(content, f)) {
        pages.push_back({shown});
        return pages;
    }
    // Too many events for the cells: whole weeks of a month, days of a week, per page.
    for (const DayRange& run : runs_that_fit(content, f, shown, content.type == ViewType::Month ? 7 : 1))
        pages.push_back({run});
    return pages;
}

void render_calendar_page(QPainter& p, const QRect& page, const CalendarControl& control, const CalendarPrintOptions& o,
                          int pageIndex)
{
    // The page list is rebuilt on each call, so each page is painted against the same split that
    // counted the pages; the index is clamped into it.
    const std::vector<PrintPage> pages = calendar_print_pages(p.device(), page, control, o);
    const int index = std::clamp(pageIndex, 0, static_cast<int>(pages.size()) - 1);
    const PrintPage& which = pages[index];
    const PageFrame f = page_frame(p.device(), page, control, o);
    ViewContent content = printed_content(control, o);
    content.days = which.days;
    if (is_day_view(content.type))
        fit_day_rows(content, f, which);
    p.save();
    // The white fill is done before scaling, in device pixels, to cover the whole page; everything
    // after is in layout units matching page_frame.
    p.fillRect(page, Qt::white);
    p.scale(f.unit, f.unit);
    p.setPen(Qt::black);
    if (o.printHeader) {
        QFont title = f.font;
        title.setPixelSize(f.font.pixelSize() * 9 / 5);
        title.setBold(true);
        p.setFont(title);
        QString text = shown_days_title(content);
        // The hours are added only when the page shows part of the day; an end of 1440 is shown as
        // 0, midnight.
        if (is_day_view(content.type) && (which.fromMinute > 0 || which.toMinute < 1440))
            text += QStringLiteral("   %1 - %2").arg(time_text(which.fromMinute), time_text(which.toMinute == 1440 ? 0 : which.toMinute));
        p.drawText(f.title, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p.setFont(f.font);
    // The C locale keeps the date format the same whatever the system language; the page number
    // sits left in the same foot.
    if (o.printDatePrinted)
        p.drawText(f.foot, Qt::AlignRight | Qt::AlignVCenter,
                   QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("d MMM yyyy HH:mm")));
    if (pages.size() > 1)
        p.drawText(f.foot, Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Page %1 of %2").arg(index + 1).arg(pages.size()));
    // The view is laid out in the frame's area and painted with the control's before-draw hook, so
    // its per-object styles also apply on paper.
    const ViewGeometry g = layout_view(content, f.area, f.font);
    paint_view(p, content, g, f.font, control.drawHook());
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // Shrunk by one so the frame's right and bottom edges fall inside the area.
    p.drawRect(f.area.adjusted(0, 0, -1, -1));
    // Undoes the scale, pen, brush and font set here.
    p.restore();
}

bool print_calendar(QPrinter& printer, const CalendarControl& control, const CalendarPrintOptions& o)
{
    // The paintable rectangle in device pixels, moved to the origin, where a painter on the
    // printer starts.
    const QRect paper = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect page = paper.translated(-paper.topLeft());
    const int count = static_cast<int>(calendar_print_pages(&printer, page, control, o).size());
    int first = 0, last = count - 1;
    // A page range counts only when its start is set: e.g. 5 pages and pages 2 to 9 print indexes
    // 1 to 4, and an end before the start is raised to the start.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::min(printer.fromPage(), count) - 1;
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() : count, first + 1, count) - 1;
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int i = first; i <= last; ++i) {
        // A new page goes between pages only, never before the first.
        if (i > first)
            printer.newPage();
        render_calendar_page(painter, page, control, o, i);
    }
    painter.end();
    return true;
}

// The widgets are made without a parent and become the dialog's when the layout is set on it.
CalendarPageSetupDialog::CalendarPageSetupDialog(const CalendarPrintOptions& o, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CalendarPageSetupDialog"));
    setWindowTitle(QStringLiteral("Page Setup"));
    auto* form = new QFormLayout;
    m_header = new QCheckBox(QStringLiteral("Print the shown &dates as a title"));
    m_header->setChecked(o.printHeader);
    m_datePrinted = new QCheckBox(QStringLiteral("Print the date &printed"));
    m_datePrinted->setChecked(o.printDatePrinted);
    m_blackAndWhite = new QCheckBox(QStringLiteral("&Black and white"));
    m_blackAndWhite->setChecked(o.blackAndWhite);
    m_from = new QTimeEdit(QTime(o.dayFrom / 60, o.dayFrom % 60));
    m_from->setDisplayFormat(QStringLiteral("HH:mm"));
    // An end of 1440 wraps to 00:00 here; options() maps 00:00 back to 1440.
    m_to = new QTimeEdit(QTime(o.dayTo / 60 % 24, o.dayTo % 60));
    m_to->setDisplayFormat(QStringLiteral("HH:mm"));
    m_daysPerPage = new QSpinBox;
    m_daysPerPage->setRange(0, 7);
    // The special text shows at 0, the value for as many days as fit.
    m_daysPerPage->setSpecialValueText(QStringLiteral("As many as fit"));
    m_daysPerPage->setValue(o.daysPerPage);
    form->addRow(m_header);
    form->addRow(m_datePrinted);
    form->addRow(m_blackAndWhite);
    form->addRow(QStringLiteral("Day views print &from:"), m_from);
    form->addRow(QStringLiteral("&to:"), m_to);
    form->addRow(QStringLiteral("Days per p&age:"), m_daysPerPage);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* printer = buttons->addButton(QStringLiteral("P&rinter..."), QDialogButtonBox::ActionRole);
    // Changes made through Printer... go to the shared printer at once and stay even if this
    // dialog is cancelled.
    connect(printer, &QPushButton::clicked, this, [this] { print_setup(this); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

CalendarPrintOptions CalendarPageSetupDialog::options() const
{
    CalendarPrintOptions o;
    o.printHeader = m_header->isChecked();
    o.printDatePrinted = m_datePrinted->isChecked();
    o.blackAndWhite = m_blackAndWhite->isChecked();
    o.dayFrom = m_from->time().hour() * 60 + m_from->time().minute();
    o.dayTo = m_to->time().hour() * 60 + m_to->time().minute();
    // 00:00 as the end means the day's end, so an end of 0 never reaches the options.
    if (o.dayTo == 0)
        o.dayTo = 1440;
    o.daysPerPage = m_daysPerPage->value();
    return o;
}

void CalendarPageSetupDialog::accept()
{
    const CalendarPrintOptions o = options();
    // The dialog stays open while the hours run backwards or are empty, e.g. from 19:00 to 08:00,
    // so only valid ranges are stored.
    if (o.dayTo <= o.dayFrom) {
        Prompt::error(this, QStringLiteral("The printed hours must end after they begin."));
        return;
    }
    QDialog::accept();
}

bool calendar_page_setup(QWidget* parent)
{
    CalendarPageSetupDialog dialog(calendar_print_options(), parent);
    if (run_dialog(dialog) != QDialog::Accepted)
        return false;
    // The shared options change only on acceptance.
    calendar_print_options() = dialog.options();
    return true;
}

bool print_setup(QWidget* parent)
{
    QPageSetupDialog dialog(&application_printer(), parent);
    return run_dialog(dialog) == QDialog::Accepted;
}

bool calendar_print_preview(QWidget* parent, const CalendarControl& control)
{
    QPrintPreviewDialog dialog(&application_printer(), parent);
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    // Runs each time the preview repaints, with the options in force at that moment; the control
    // is taken by reference and the dialog ends within this call.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&control](QPrinter* printer) {
        print_calendar(*printer, control, calendar_print_options());
    });
    return run_dialog(dialog) == QDialog::Accepted;
}

bool calendar_print(QWidget* parent, const CalendarControl& control)
{
    QPrintDialog dialog(&application_printer(), parent);
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (run_dialog(dialog) != QDialog::Accepted)
        return false;
    // Reached only after the print dialog is accepted; the message names the printer that could
    // not start.
    if (!print_calendar(application_printer(), control, calendar_print_options())) {
        Prompt::error(parent, QStringLiteral("The calendar could not be printed: the printer \"%1\" could not be started.")
                                  .arg(application_printer().printerName()));
        return false;
    }
    return true;
}

}  // namespace calui
