// The month view with 10,000 events (500 of them recurring): one frame laid out and painted, and one
// year of occurrences expanded, next to a plain painter drawing the same boxes and a plain scan.
#include "CalendarBenchEvents.h"
#include "CalendarControl.h"
#include "CalendarPainter.h"
#include "MemoryProvider.h"
#include "ViewRules.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using cal::median_ms;

std::unique_ptr<cal::MemoryProvider> make_store(int singles, int recurring)
{
    auto store = std::make_unique<cal::MemoryProvider>();
    for (cal::StoredEvent& s : cal::bench_calendar_events(singles, recurring))
        store->addEvent(s);
    return store;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int Singles = 9500, Recurring = 500, Runs = 30;

    calui::CalendarControl control;
    control.resize(1200, 800);
    control.setDataProvider(make_store(Singles, Recurring));
    control.setTheme(cal::ThemedLook);
    control.switchActiveView(cal::ViewType::Month);
    control.showDays(cal::day_from_date(2024, 6, 12));
    QImage image(control.size(), QImage::Format_RGB32);

    const double frame = median_ms(Runs, [&] {
        control.populate();
        const calui::ViewGeometry g = control.geometryFor(control.rect());
        QPainter p(&image);
        calui::paint_view(p, control.content(), g, control.font(), control.drawHook());
    });
    const calui::ViewGeometry g = control.geometryFor(control.rect());
    const std::size_t boxes = g.boxes.size();
    const double populateOnly = median_ms(Runs, [&] { control.populate(); });
    const double layoutOnly = median_ms(Runs, [&] { (void)control.geometryFor(control.rect()); });

    // Peer: a plain painter filling and labelling the same number of boxes.
    const double plain = median_ms(Runs, [&] {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        for (const auto& b : g.boxes) {
            p.fillRect(b.rect, QColor(255, 148, 132));
            p.drawText(b.rect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Event"));
        }
    });

    cal::CalendarStore& store = *control.dataProvider();
    const cal::Minutes from = cal::at(2025, 1, 1), to = cal::at(2026, 1, 1);
    std::size_t occurrences = 0;
    const double year = median_ms(10, [&] { occurrences = store.events(from, to).size(); });
    // Peer: one pass over the stored events, testing each against the year.
    std::size_t inYear = 0;
    const auto stored = store.storedEvents();
    const double scan = median_ms(10, [&] {
        inYear = static_cast<std::size_t>(std::count_if(stored.begin(), stored.end(), [&](const cal::StoredEvent& s) {
            return s.event.start < to && s.event.end > from;
        }));
    });

    std::printf("calendar month view, %d events (%d recurring), %dx%d\n", Singles + Recurring, Recurring,
                control.width(), control.height());
    std::printf("  one frame (populate, lay out, paint): %8.2f ms  (target under 16 ms: %s), %zu boxes shown\n",
                frame, frame < 16.0 ? "met" : "MISSED", boxes);
    std::printf("    of which reading the store:         %8.2f ms, laying out: %.2f ms\n", populateOnly, layoutOnly);
    std::printf("  plain painter, same boxes:           %8.2f ms\n", plain);
    std::printf("  one year of occurrences expanded:    %8.2f ms  (%zu shown events)\n", year, occurrences);
    std::printf("  plain scan of the stored events:     %8.2f ms  (%zu single events in the year)\n", scan, inYear);
    return 0;
}
