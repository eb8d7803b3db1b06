// The calendar page for view tests.
#include "CalendarViewTestSupport.h"

#include "EventPropertiesDialog.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

using namespace cal;

// An empty folder name makes the page use its own temporary home.
CalendarPage::CalendarPage(std::optional<int> storedScale) : CalendarPage(storedScale, std::string()) {}

CalendarPage::CalendarPage(std::optional<int> storedScale, const std::string& confFolder)
{
    // The previous runner is kept and put back in the destructor; this runner captures the page,
    // so it must not outlive it.
    m_previousRunner = calui::set_dialog_runner([this](QDialog& d) {
        OpenedDialog seen;
        seen.className = QString::fromLatin1(d.metaObject()->className());
        seen.objectName = d.objectName();
        // Only the event properties dialog gives its mode and event; other dialogs are recorded by
        // class and object name alone.
        if (auto* e = qobject_cast<calui::EventPropertiesDialog*>(&d)) {
            seen.addMode = e->isAddMode();
            seen.event = e->event();
        }
        dialogs.push_back(seen);
        // fill runs before the answer, so the fields it sets are in place when accept reads them.
        if (fill)
            fill(d);
        // A print dialog's own accept would put its form's printer in place of the one set up.
        if (dialogAnswer == QDialog::Accepted && seen.className != QLatin1String("QPrintDialog")) {
            // Accepting through the dialog lets its own accept decide the result, which can differ
            // from Accepted; any other answer is returned without touching the dialog.
            d.accept();
            return d.result();
        }
        return dialogAnswer;
    });
    // Each popup is recorded with its captions, the ids stored in its actions' data and the ids of
    // checked actions; menuChoice is returned as the chosen id.
    m_previousPopup = CCalendarDemoView::setPopupRunner([this](QMenu& menu, const QPoint&) {
        MenuSeen seen;
        seen.name = menu.objectName();
        for (QAction* a : menu.actions()) {
            seen.captions << a->text();
            seen.ids.push_back(a->data().toInt());
            if (a->isChecked())
                seen.checked.push_back(a->data().toInt());
        }
        menus.push_back(seen);
        return menuChoice;
    });
    m_splitter = std::make_unique<QSplitter>(Qt::Horizontal);
    m_splitter->addWidget(new CDummy_FormView(m_splitter.get()));
    m_view = new CCalendarDemoView(QString::fromStdString(confFolder.empty() ? m_home.path() : confFolder),
                                   m_splitter.get());
    m_splitter->addWidget(m_view);
    // A fixed size and split keep the control's geometry, and so every pixel probe, the same on
    // each run.
    m_splitter->resize(1200, 760);
    m_splitter->setSizes({220, 980});
    // A fixed now of 10:00 on 28 February 2024, the day shown.
    control()->setNowOverride(at(2024, 2, 28, 10, 0));
    control()->showDays(day(2024, 2, 28));
    // Written to the store before OnInitialUpdate, so the view reads it as a stored option.
    if (storedScale) {
        CalendarOptions o = store().options();
        o.dayViewScaleInterval = *storedScale;
        store().setOptions(o);
    }
    m_splitter->show();
    // Shown and laid out before the initial update, and what that update queues is handled after
    // it.
    QApplication::processEvents();
    m_view->OnInitialUpdate();
    QApplication::processEvents();
}

CalendarPage::~CalendarPage()
{
    // The panes go first, while the recording runners are still installed; then the earlier
    // runners are put back.
    m_splitter.reset();
    calui::set_dialog_runner(std::move(m_previousRunner));
    CCalendarDemoView::setPopupRunner(std::move(m_previousPopup));
}

StoredEvent CalendarPage::add(const std::string& subject, Minutes start, Minutes end, int label,
                              std::optional<RecurrencePattern> pattern)
{
    StoredEvent s;
    s.event.subject = subject;
    s.event.start = start;
    s.event.end = end;
    s.event.label = label;
    if (pattern) {
        // The pattern takes its time of day, length and start day from the event, so the two
        // agree: 9:00 to 10:30 gives startTime 540 and durationMinutes 90.
        pattern->startTime = minute_of_day(start);
        pattern->durationMinutes = static_cast<int>(end - start);
        pattern->patternStart = day_of(start);
    }
    s.pattern = pattern;
    store().addEvent(s);
    // Repopulated so the new event has a box at once.
    control()->populate();
    return s;
}

QRect CalendarPage::boxOf(const std::string& subject) const
{
    const auto g = control()->geometryFor(control()->rect());
    // Only the first matching box in geometry order is returned.
    for (const auto& b : g.boxes)
        if (control()->content().events[b.index].subject == subject)
            return b.rect;
    // A null rect when no box shows the subject.
    return {};
}

QPoint CalendarPage::centreOf(const std::string& subject) const
{
    const QRect r = boxOf(subject);
    return r.isNull() ? QPoint(-1, -1) : r.center();
}

QPoint CalendarPage::timePoint(Day d, int minute) const
{
    const auto& c = control()->content();
    const auto g = control()->geometryFor(control()->rect());
    for (const auto& box : g.days)
        if (box.day == d)
            return QPoint(box.area.left() + box.area.width() - 4,
                          g.body.top() - c.scrollPixels + minute * c.rowHeight / c.scaleMinutes + c.rowHeight / 2);
    return {-1, -1};
}

QPoint CalendarPage::dayPoint(Day d) const
{
    const auto g = control()->geometryFor(control()->rect());
    for (const auto& box : g.days)
        if (box.day == d)
            return QPoint(box.rect.left() + 5, box.rect.bottom() - 5);
    return {-1, -1};
}

QImage CalendarPage::grab() const
{
    // The control paints into an image of its own size.
    QImage image(control()->size(), QImage::Format_RGB32);
    control()->render(&image);
    return image;
}
