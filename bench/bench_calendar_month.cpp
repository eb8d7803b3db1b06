// The month view at 1,000, 10,000 and 100,000 events (one in twenty a series): one frame painted
// as the control paints it, and the view filled again (read from the store, laid out, painted) as
// after a change, each next to a plain painter drawing the same boxes; all in this process, in
// alternating order.
#include "BenchTable.h"
#include "CalendarBenchEvents.h"
#include "CalendarControl.h"
#include "CalendarPainter.h"
#include "MemoryProvider.h"
#include "ViewRules.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

using cal::seconds_of;

std::unique_ptr<cal::MemoryProvider> make_store(int singles, int recurring)
{
    auto store = std::make_unique<cal::MemoryProvider>();
    for (cal::StoredEvent& s : cal::bench_calendar_events(singles, recurring))
        store->addEvent(s);
    return store;
}

void measure(int events, int series)
{
    constexpr int Runs = 15;
    calui::CalendarControl control;
    control.resize(1200, 800);
    control.setDataProvider(make_store(events - series, series));
    control.setTheme(cal::ThemedLook);
    control.switchActiveView(cal::ViewType::Month);
    control.showDays(cal::day_from_date(2024, 6, 12));
    QImage image(control.size(), QImage::Format_RGB32);
    const calui::ViewGeometry shown = control.geometryFor(control.rect());

    // A plain painter filling and labelling the same boxes.
    const auto plain = [&] {
        return seconds_of([&] {
            QPainter p(&image);
            p.fillRect(image.rect(), Qt::white);
            for (const auto& b : shown.boxes) {
                p.fillRect(b.rect, QColor(255, 148, 132));
                p.drawText(b.rect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Event"));
            }
        });
    };
    // A frame as the control paints one: the shown events and their layout as they stand.
    bench::Spread frame, peer;
    bench::alternate(
        Runs,
        [&] {
            return seconds_of([&] {
                QPainter p(&image);
                calui::paint_view(p, control.content(), shown, control.font(), control.drawHook());
            });
        },
        plain, frame, peer);
    // The view filled again, as after a change or a move to another month: the events read from
    // the store, laid out and painted.
    bench::Spread refill, peer2;
    bench::alternate(
        Runs,
        [&] {
            return seconds_of([&] {
                control.populate();
                const calui::ViewGeometry g = control.geometryFor(control.rect());
                QPainter p(&image);
                calui::paint_view(p, control.content(), g, control.font(), control.drawHook());
            });
        },
        plain, refill, peer2);
    const std::string tag = std::to_string(events / 1000) + "k";
    std::printf("month view, %s events (%d series), %dx%d: %zu boxes shown, %zu events in the six weeks\n", tag.c_str(), series,
                control.width(), control.height(), shown.boxes.size(), control.content().events.size());
    bench::table_row("calendar month frame, " + tag + " events", frame, "plain painter, same boxes", peer);
    bench::table_row("calendar month view filled again, " + tag + " events", refill, "plain painter, same boxes", peer2);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const int events : {1000, 10000, 100000})
        measure(events, events / 20);
    return 0;
}
