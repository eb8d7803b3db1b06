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
#include <QTimeEdit>
#include <QVBoxLayout>

#include <memory>

namespace calui {

using namespace cal;

QPrinter& application_printer()
{
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

CalendarPrintOptions& calendar_print_options()
{
    static CalendarPrintOptions options;
    return options;
}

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

void render_calendar_page(QPainter& p, const QRect& page, const CalendarControl& control, const CalendarPrintOptions& o)
{
    ViewContent content = control.content();
    content.selectedEvents.clear();
    content.selectedTime.reset();
    content.now.reset();
    content.themed = control.themed() && !o.blackAndWhite;
    // The page is laid out in screen units: the painter maps them onto the device's resolution, so
    // lines, text and boxes keep the proportions they have on screen.
    const double unit = std::max(1.0, p.device()->logicalDpiY() / 96.0);
    // Fonts in pixels, so the painter's scale is the only one applied to them.
    QFont font = control.font();
    font.setPixelSize(std::max(6, QFontInfo(control.font()).pixelSize()));
    const QFontMetrics fm(font);
    p.save();
    p.fillRect(page, Qt::white);
    p.scale(unit, unit);
    QRect area(static_cast<int>(page.left() / unit), static_cast<int>(page.top() / unit),
               static_cast<int>(page.width() / unit), static_cast<int>(page.height() / unit));
    if (o.printHeader) {
        QFont title = font;
        title.setPixelSize(font.pixelSize() * 9 / 5);
        title.setBold(true);
        p.setFont(title);
        const int h = QFontMetrics(title).height() * 3 / 2;
        p.setPen(Qt::black);
        p.drawText(QRect(area.left(), area.top(), area.width(), h), Qt::AlignLeft | Qt::AlignVCenter, shown_days_title(content));
        area.setTop(area.top() + h + fm.height() / 2);
    }
    if (o.printDatePrinted) {
        const int h = fm.height() * 3 / 2;
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(area.left(), area.bottom() - h, area.width(), h), Qt::AlignRight | Qt::AlignVCenter,
                   QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("d MMM yyyy HH:mm")));
        area.setBottom(area.bottom() - h);
    }
    if (is_day_view(content.type)) {
        // The chosen hours fill the page.
        const int from = std::clamp(o.dayFrom, 0, 1439);
        const int to = std::clamp(o.dayTo, from + 1, 1440);
        ViewGeometry probe = layout_view(content, area, font);
        const int rows = std::max(1, (to - from + content.scaleMinutes - 1) / std::max(1, content.scaleMinutes));
        content.rowHeight = std::max(1, probe.body.height() / rows);
        content.scrollPixels = from * content.rowHeight / std::max(1, content.scaleMinutes);
    }
    const ViewGeometry g = layout_view(content, area, font);
    paint_view(p, content, g, font, control.drawHook());
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(area.adjusted(0, 0, -1, -1));
    p.restore();
}

bool print_calendar(QPrinter& printer, const CalendarControl& control, const CalendarPrintOptions& o)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    render_calendar_page(painter, printer.pageLayout().paintRectPixels(printer.resolution()).translated(
                                      -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft()),
                         control, o);
    painter.end();
    return true;
}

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
    m_to = new QTimeEdit(QTime(o.dayTo / 60 % 24, o.dayTo % 60));
    m_to->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(m_header);
    form->addRow(m_datePrinted);
    form->addRow(m_blackAndWhite);
    form->addRow(QStringLiteral("Day views print &from:"), m_from);
    form->addRow(QStringLiteral("&to:"), m_to);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* printer = buttons->addButton(QStringLiteral("P&rinter..."), QDialogButtonBox::ActionRole);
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
    if (o.dayTo == 0)
        o.dayTo = 1440;
    return o;
}

void CalendarPageSetupDialog::accept()
{
    const CalendarPrintOptions o = options();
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
    if (!print_calendar(application_printer(), control, calendar_print_options())) {
        Prompt::error(parent, QStringLiteral("The calendar could not be printed: the printer \"%1\" could not be started.")
                                  .arg(application_printer().printerName()));
        return false;
    }
    return true;
}

}  // namespace calui
