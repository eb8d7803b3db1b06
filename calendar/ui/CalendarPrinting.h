// Printing the calendar: the program's one printer, the calendar's print options, Page Setup,
// Print Setup, Print Preview and Print, all through one page renderer.
#pragma once
#include "CalendarPainter.h"

#include <QDialog>

class QCheckBox;
class QPainter;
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
    bool blackAndWhite = false;
    bool operator==(const CalendarPrintOptions&) const = default;
};
CalendarPrintOptions& calendar_print_options();

// The title of the shown days ("12 February 2024 - 16 February 2024", "February 2024").
QString shown_days_title(const ViewContent& content);

// Paints what the control shows onto one page rectangle: header, the view, foot.
void render_calendar_page(QPainter& painter, const QRect& page, const CalendarControl& control,
                          const CalendarPrintOptions& options);
// Prints the control's shown days on `printer` (one page). False when painting could not begin.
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
};

}  // namespace calui
