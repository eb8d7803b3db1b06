// Printing the calendar: the program's one printer, the calendar's print options, Page Setup,
// Print Setup, Print Preview and Print, all through one page renderer.
#pragma once
#include "CalendarPainter.h"

#include <QDialog>

class QCheckBox;
class QPaintDevice;
class QPainter;
class QSpinBox;
class QPrinter;
class QTimeEdit;

namespace calui {

class CalendarControl;

// The printer every print command of the program uses; Print Setup and Page Setup change it.
QPrinter& application_printer();

struct CalendarPrintOptions {
    bool printHeader = true;        // the shown days as a title
    bool printDatePrinted = true;   // the date of printing at the foot of the page
    int dayFrom = 8 * 60;           // day views print these hours
    int dayTo = 19 * 60;
    int daysPerPage = 0;            // day views: shown days a page holds; 0 as many as fit
    bool blackAndWhite = false;
    bool operator==(const CalendarPrintOptions&) const = default;
};
CalendarPrintOptions& calendar_print_options();

// The title of the shown days ("12 February 2024 - 16 February 2024", "February 2024").
QString shown_days_title(const ViewContent& content);

// One printed page: which of the shown days it holds and, for day views, which minutes of them.
struct PrintPage {
    cal::DayRange days;
    int fromMinute = 0;
    int toMinute = 1440;
    bool operator==(const PrintPage&) const = default;
};

// The pages that print what the control shows on pages of `page` (device pixels of `device`):
// day views split their days by the days per page and by the columns that have room, and the
// printed hours where their rows would grow too thin; week and month views split their days or
// weeks where a day's events would not all fit.
std::vector<PrintPage> calendar_print_pages(QPaintDevice* device, const QRect& page, const CalendarControl& control,
                                            const CalendarPrintOptions& options);

// Paints one page of what the control shows onto a page rectangle: title, the view, foot.
void render_calendar_page(QPainter& painter, const QRect& page, const CalendarControl& control,
                          const CalendarPrintOptions& options, int pageIndex = 0);
// Prints the control's shown days on `printer`, every page or the printer's page range. False
// when painting could not begin.
bool print_calendar(QPrinter& printer, const CalendarControl& control, const CalendarPrintOptions& options);

// The dialogs; each returns whether the user went through with it.
bool calendar_page_setup(QWidget* parent);
bool print_setup(QWidget* parent);
bool calendar_print_preview(QWidget* parent, const CalendarControl& control);
bool calendar_print(QWidget* parent, const CalendarControl& control);

// The calendar's page setup: the print options, and the printer's paper through "Printer...".
class CalendarPageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalendarPageSetupDialog(const CalendarPrintOptions& options, QWidget* parent = nullptr);
    CalendarPrintOptions options() const;
    void accept() override;

private:
    QCheckBox* m_header;
    QCheckBox* m_datePrinted;
    QCheckBox* m_blackAndWhite;
    QTimeEdit* m_from;
    QTimeEdit* m_to;
    QSpinBox* m_daysPerPage;
};

}  // namespace calui
