// The calendar stores at 1,000, 10,000 and 100,000 events (one in twenty a series), on disk: a
// series change and one day's query next to plain SQLite doing the same on a copy of the same
// file; loading the database next to the sqlite3 program selecting the same rows (both as
// processes); the XML file saved and loaded next to a plain durable write and a plain read of
// the same bytes, and the load next to expat parsing them; and Quillet's time to its window next
// to Quillet with an empty calendar (this program started again as Quillet's window code on the
// offscreen platform, so a calendar's cost is seen, not the program's own start).
// First, with an empty calendar, Quillet's start next to the least Qt program with a main window
// (minimal_window), both as processes under an Xvfb of the benchmark's own, timed to their first
// window mapped and measured (VmRSS) at that moment.
// Then Dismiss All of 10,000 due reminders next to one event change of the same store, for the
// database and for the XML file (each change saved), in this process.
// With "--xml" it measures only the XML file, with "--start" only Quillet's start on Xvfb, with
// "--dismiss" only Dismiss All.
#include "CalendarStoreFactory.h"
#include "SqlCalendarStore.h"

#include <QCoreApplication>

#ifdef CALENDAR_STORE_LOAD_ONLY

// The load-only program: loads the database store of the configuration folder it is given.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    calsql::SqlCalendarStore store(cal::database_store_connection(argv[1]));
    return store.open().ok ? 0 : 1;
}

#else

#include "BenchTable.h"
#include "CCalendarDemoView.h"
#include "CChildView.h"
#include "CMainFrame.h"
#include "CQuilletApp.h"
#include "CalendarBenchEvents.h"
#include "CalendarFiles.h"
#include "CalendarStoreFactory.h"
#include "Reminders.h"
#include "SqlCalendarStore.h"
#include "WindowStart.h"
#include "XmlCalendarStore.h"

#include <QApplication>
#include <QWindow>

#include <expat.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace cal;
using cal::seconds_of;
namespace fs = std::filesystem;

constexpr int Runs = 5;
constexpr int StartRuns = 7;

std::string self_path()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).string();
}

bool copy_file(const std::string& from, const std::string& to)
{
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

void sync_folder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The peer of a save: the same bytes written as durably as the store writes them (a temporary
// file synced, renamed over the old one, the folder synced).
void plain_durable_write(const std::string& path, const std::string& bytes)
{
    const std::string temp = path + ".plain";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::perror("plain write");
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.c_str(), path.c_str());
    sync_folder(fs::path(path).parent_path().string());
}

// Plain SQLite on its own connection, with the library's default durability (as the store's).
class PlainDb {
public:
    explicit PlainDb(const std::string& path) { sqlite3_open(path.c_str(), &m_db); }
    ~PlainDb() { sqlite3_close(m_db); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "plain SQLite: %s\n", sqlite3_errmsg(m_db));
        return st;
    }
    void exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db = nullptr;
};

std::string day_text(Day day)
{
    const Date d = date_from_day(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

// ---------------------------------------------------------------- child processes

// Starts Quillet on the home folder in FENNIMO_HOME and ends as soon as its window is up (or,
// with `untilLoaded`, once the calendar has been filled in too).
int quillet_window(int argc, char** argv, bool untilLoaded)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    CQuilletApp app(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")));
    if (app.initInstance() != CQuilletApp::StartResult::Run)
        return 1;
    CMainFrame* frame = app.mainFrame();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    const auto ready = [&] {
        if (!frame->windowHandle() || !frame->windowHandle()->isExposed())
            return false;
        CCalendarDemoView* view = frame->childView()->calendarDemoView();
        return !untilLoaded || (view && !view->storeLoading());
    };
    while (!ready() && Clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::fflush(stdout);
    // Timed to here; the program's orderly end (saving the calendar) is not part of it.
    std::_Exit(ready() ? 0 : 1);
}

// ---------------------------------------------------------------- Quillet's start

// Quillet, the built program (or the one BENCH_QUILLET names, such as an installed copy), against
// minimal_window: each started as a process on the same Xvfb with the same environment, in
// alternating order, timed from the fork to its first top-level window mapped, its VmRSS taken
// then. Quillet runs on a fresh home of its own; one untimed start of each comes first, so that
// Quillet's first start (which fills the fresh home) and a cold page cache are not timed.
// False when it could not be measured.
bool measure_window_start(const std::string& root)
{
    const char* installed = std::getenv("BENCH_QUILLET");
    const std::string quillet = installed && *installed ? installed : QUILLET_BINARY;
    const std::string minimal = (fs::path(self_path()).parent_path() / "minimal_window").string();
    bench::XvfbDisplay display;
    if (!display.ok()) {
        std::fprintf(stderr, "Quillet's start not measured: %s\n", display.error().c_str());
        return false;
    }
    const std::string base = root + "/start";
    const std::string home = base + "/home", runtime = base + "/runtime", user = base + "/user";
    for (const std::string& f : {home + "/conf", home + "/bin", home + "/data/baseline", runtime, base + "/registry", user})
        fs::create_directories(f);
    ::chmod(runtime.c_str(), 0700);
    // The same environment for both: this display, no session of the desktop the benchmark runs
    // in, and a home of the benchmark's, so that no user's settings are read.
    const std::vector<std::string> env = bench::environment_with(
        {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb", "HOME=" + user, "XDG_RUNTIME_DIR=" + runtime,
         "FENNIMO_HOME=" + home, "TESSALY_REGISTRY_DIR=" + base + "/registry"},
        {"XAUTHORITY", "WAYLAND_DISPLAY", "SESSION_MANAGER", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
         "XDG_STATE_HOME"});
    std::vector<bench::WindowRun> ours, peers;
    bool failed = false;
    const auto start = [&](const std::string& program, std::vector<bench::WindowRun>* runs) {
        const bench::WindowRun run = display.startToWindow({program}, env);
        if (run.seconds < 0) {
            std::fprintf(stderr, "Quillet's start not measured: %s\n", run.error.c_str());
            failed = true;
        } else if (runs) {
            runs->push_back(run);
        }
        return run.seconds;
    };
    start(quillet, nullptr);
    start(minimal, nullptr);
    bench::Spread oursTime, peerTime;
    if (!failed)
        bench::alternate(
            StartRuns, [&] { return start(quillet, &ours); }, [&] { return start(minimal, &peers); }, oursTime, peerTime);
    if (failed)
        return false;
    const auto memory = [](const std::vector<bench::WindowRun>& runs, double bench::WindowRun::*field) {
        std::vector<double> values;
        for (const bench::WindowRun& r : runs)
            values.push_back(r.*field);
        return bench::spread(values);
    };
    std::printf("Start to the first window on Xvfb %s, %d runs each, alternating: Quillet (%s) shows %s with %d\n"
                "shared objects mapped, peak %s; minimal_window shows %s with %d, peak %s\n",
                display.name().c_str(), StartRuns, quillet.c_str(), ours.back().window.c_str(), ours.back().sharedObjects,
                bench::describe_mib(memory(ours, &bench::WindowRun::hwmMiB)).c_str(), peers.back().window.c_str(),
                peers.back().sharedObjects, bench::describe_mib(memory(peers, &bench::WindowRun::hwmMiB)).c_str());
    const std::string peer = "minimal Qt 6 QMainWindow program (process, same Xvfb)";
    bench::table_row("Quillet start to its window (process, Xvfb, empty calendar)", oursTime, peer, peerTime);
    bench::table_row_mib("Quillet memory at its window (VmRSS, Xvfb, empty calendar)", memory(ours, &bench::WindowRun::rssMiB),
                         peer, memory(peers, &bench::WindowRun::rssMiB));
    return true;
}

// ---------------------------------------------------------------- one size

struct Size {
    int events;
    int series;
};

// The peer of a load's parse: expat with no handlers, fed the file in the pieces the store reads.
void expat_alone(const std::string& path)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> piece(256 * 1024);
    ssize_t n = 0;
    while ((n = ::read(fd, piece.data(), piece.size())) > 0)
        if (XML_Parse(parser, piece.data(), static_cast<int>(n), 0) != XML_STATUS_OK)
            std::fprintf(stderr, "expat: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
    XML_Parse(parser, nullptr, 0, 1);
    ::close(fd);
    XML_ParserFree(parser);
}

// The XML file saved atomically next to a plain durable write, and loaded next to a plain read
// and next to expat alone.
void measure_xml(const std::vector<StoredEvent>& events, const std::string& root, const std::string& tag)
{
    const std::string xmlConf = root + "/" + tag + "/xml";
    fs::create_directories(xmlConf);
    XmlCalendarStore xml(xml_store_connection(xmlConf));
    xml.create();
    for (StoredEvent e : events)
        xml.addEvent(e);
    xml.save();
    std::string bytes;
    read_whole_file(xml.path(), bytes);
    const std::string plainPath = xmlConf + "/plain.xml";
    bench::Spread ours, peer;
    bench::alternate(
        Runs, [&] { return seconds_of([&] { xml.save(); }); },
        [&] { return seconds_of([&] { plain_durable_write(plainPath, bytes); }); }, ours, peer);
    bench::table_row("calendar XML save, " + tag + " events (" + std::to_string(bytes.size() / 1024) + " KiB)", ours,
                     "plain durable write, same bytes", peer);
    // The store reads its file piece by piece, as the plain read does; the parser alone shows how
    // much of a load is expat's own.
    const auto load = [&] {
        return seconds_of([&] {
            XmlCalendarStore again(xml_store_connection(xmlConf));
            again.open();
        });
    };
    bench::alternate(Runs, load, [&] { return seconds_of([&] { bench::read_buffered(plainPath); }); }, ours, peer);
    bench::table_row("calendar XML load, " + tag + " events", ours, "plain buffered read, same bytes", peer);
    bench::Spread parsed;
    ours = {};
    bench::alternate(Runs, load, [&] { return seconds_of([&] { expat_alone(plainPath); }); }, ours, parsed);
    bench::table_row("calendar XML load, " + tag + " events", ours, "expat alone parsing the same bytes", parsed);
}

void measure(const Size& size, const std::string& root, const std::string& fillRoot)
{
    const std::string tag = std::to_string(size.events / 1000) + "k";
    const std::vector<StoredEvent> events = bench_calendar_events(size.events - size.series, size.series);
    const std::string home = root + "/" + tag + "/home";
    const std::string conf = home + "/conf";
    const std::string fillConf = fillRoot + "/" + tag;
    for (const std::string& f : {conf, home + "/bin", home + "/data/baseline", fillConf})
        fs::create_directories(f);

    // The database filled change by change where syncing is cheap, then put on disk.
    const double fill = seconds_of([&] {
        calsql::SqlCalendarStore fillStore(database_store_connection(fillConf));
        fillStore.create();
        for (StoredEvent e : events)
            fillStore.addEvent(e);
    });
    const std::string dbPath = conf + "/tesmar.db";
    copy_file(fillConf + "/tesmar.db", dbPath);
    fs::remove(fillConf + "/tesmar.db");
    std::printf("%s: %d events (%d series) added one by one in %.1f s in %s\n", tag.c_str(), size.events, size.series, fill,
                fillConf.c_str());

    // Load, both as processes reading the same file.
    {
        const std::string loader = (fs::path(self_path()).parent_path() / "calendar_store_load").string();
        bench::Spread ours, peer;
        bench::alternate(
            Runs, [&] { return bench::time_process({loader, conf}); },
            [&] {
                return bench::time_process({"sqlite3", dbPath,
                                            "SELECT * FROM Event ORDER BY EventID; SELECT * FROM RecurrencePattern; "
                                            "SELECT * FROM Options ORDER BY OptionsID DESC LIMIT 1;"});
            },
            ours, peer);
        bench::table_row("calendar database load, " + tag + " events (process)", ours, "sqlite3 selecting the same rows", peer);
    }

    calsql::SqlCalendarStore store(database_store_connection(conf));
    if (StoreResult r = store.open(); !r) {
        std::fprintf(stderr, "cannot open %s: %s\n", dbPath.c_str(), r.error.c_str());
        return;
    }
    const std::vector<StoredEvent> stored = store.storedEvents();
    std::vector<StoredEvent> masters;
    for (const StoredEvent& s : stored)
        if (s.pattern)
            masters.push_back(s);

    // A series change: the master's subject, the pattern's count and its exception's subject
    // written in one synced transaction; the peer does the same three updates on a copy of the
    // file. Each side changes another series every run, to values the row does not hold yet, so
    // that neither side is timed for a change that leaves the row as it was.
    {
        const std::string peerPath = root + "/" + tag + "/peer.db";
        copy_file(dbPath, peerPath);
        PlainDb plain(peerPath);
        sqlite3_stmt* event = plain.prepare("UPDATE Event SET Subject = ? WHERE EventID = ?");
        sqlite3_stmt* pattern = plain.prepare("UPDATE RecurrencePattern SET EndAfterOccurrence = ? WHERE RecurrencePatternID = ?");
        sqlite3_stmt* exception = plain.prepare(
            "UPDATE Event SET Subject = ? WHERE RecurrencePatternID = ? AND RecurrenceState = 3");
        const auto changed = [](const std::string& subject, int round) {
            return subject + " (changed " + std::to_string(round) + ")";
        };
        const auto count = [](int round) { return 100 + round; };
        int oursRound = 0, peerRound = 0;
        bench::Spread ours, peer;
        bench::alternate(
            7,
            [&] {
                const int round = oursRound++;
                StoredEvent s = masters[static_cast<std::size_t>(round * 37) % masters.size()];
                s.event.subject = changed(s.event.subject, round);
                s.pattern->occurrences = count(round);
                for (CalendarEvent& ex : s.pattern->exceptions)
                    ex.subject = changed(ex.subject, round);
                return seconds_of([&] {
                    if (!store.changeSeries(s)) {
                        std::fprintf(stderr, "a series change failed\n");
                        std::exit(1);
                    }
                });
            },
            [&] {
                const int round = peerRound++;
                const StoredEvent& s = masters[static_cast<std::size_t>(round * 37) % masters.size()];
                const std::string subject = changed(s.event.subject, round);
                const std::string exceptionSubject =
                    changed(s.pattern->exceptions.empty() ? std::string() : s.pattern->exceptions.front().subject, round);
                return seconds_of([&] {
                    plain.exec("BEGIN");
                    sqlite3_bind_text(event, 1, subject.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_int64(event, 2, s.event.id);
                    sqlite3_step(event);
                    sqlite3_reset(event);
                    sqlite3_bind_int(pattern, 1, count(round));
                    sqlite3_bind_int64(pattern, 2, s.pattern->id);
                    sqlite3_step(pattern);
                    sqlite3_reset(pattern);
                    sqlite3_bind_text(exception, 1, exceptionSubject.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_int64(exception, 2, s.pattern->id);
                    sqlite3_step(exception);
                    sqlite3_reset(exception);
                    plain.exec("COMMIT");
                });
            },
            ours, peer);
        sqlite3_finalize(event);
        sqlite3_finalize(pattern);
        sqlite3_finalize(exception);
        bench::table_row("calendar series change, " + tag + " events (synced)", ours, "plain SQLite, same updates", peer);
    }

    // One day's events, 20 days a run, through the store and through plain SQLite.
    {
        PlainDb plain(dbPath);
        sqlite3_stmt* q = plain.prepare("SELECT EventID FROM Event WHERE StartDateTime >= ? AND StartDateTime < ? "
                                        "AND EndDateTime >= ? AND RecurrenceState IN (0, 1) ORDER BY StartDateTime");
        const Day first = day_from_date(2024, 3, 1);
        constexpr int Days = 20;
        std::size_t found = 0;
        bench::Spread ours, peer;
        bench::alternate(
            7,
            [&] {
                return seconds_of([&] {
                           for (int i = 0; i < Days; ++i)
                               found += store.dayEvents(first + i * 17).size();
                       }) /
                       Days;
            },
            [&] {
                return seconds_of([&] {
                           for (int i = 0; i < Days; ++i) {
                               const std::string from = day_text(first + i * 17), to = day_text(first + i * 17 + 1),
                                                 day = day_text(first + i * 17);
                               sqlite3_bind_text(q, 1, from.c_str(), -1, SQLITE_TRANSIENT);
                               sqlite3_bind_text(q, 2, to.c_str(), -1, SQLITE_TRANSIENT);
                               sqlite3_bind_text(q, 3, day.c_str(), -1, SQLITE_TRANSIENT);
                               while (sqlite3_step(q) == SQLITE_ROW)
                                   ++found;
                               sqlite3_reset(q);
                           }
                       }) /
                       Days;
            },
            ours, peer);
        sqlite3_finalize(q);
        bench::table_row("calendar day query, " + tag + " events", ours, "plain SQLite on the start index", peer);
        if (found == 0)
            std::printf("  (no events found on the days asked)\n");
    }
    store.close();

    // Quillet's window: with this calendar, and with an empty one, both as processes.
    {
        const std::string emptyHome = root + "/" + tag + "/empty-home";
        for (const char* sub : {"/conf", "/bin", "/data/baseline"})
            fs::create_directories(emptyHome + sub);
        const std::string self = self_path();
        const auto quillet = [&](const std::string& which, const char* mode) {
            const std::string runtime = root + "/" + tag + "/runtime";
            fs::remove_all(runtime);
            fs::create_directories(runtime);
            fs::remove(which + "/conf/tesmar.xtp_cal");
            ::setenv("FENNIMO_HOME", which.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            return bench::time_process({self, mode});
        };
        bench::Spread ours, peer;
        bench::alternate(
            Runs, [&] { return quillet(home, "--window"); }, [&] { return quillet(emptyHome, "--window"); }, ours, peer);
        bench::table_row("Quillet to its window, " + tag + " events (process)", ours, "Quillet, empty calendar", peer);
        bench::Spread filled, empty;
        bench::alternate(
            3, [&] { return quillet(home, "--window-loaded"); }, [&] { return quillet(emptyHome, "--window-loaded"); }, filled,
            empty);
        std::printf("  Quillet until the calendar is filled in: %s (empty calendar: %s)\n", bench::describe_ms(filled).c_str(),
                    bench::describe_ms(empty).c_str());
    }

    measure_xml(events, root, tag);
}

// ---------------------------------------------------------------- Dismiss All

constexpr int DueReminders = 10000;
const Minutes DueNow = at(2024, 6, 12, 9);
const char* const OtherEvent = "Changed";

// As many events as DueReminders starting five minutes from DueNow, each with a 15-minute
// reminder, and one other event with none.
void add_due_events(CalendarStore& store)
{
    for (int i = 0; i <= DueReminders; ++i) {
        StoredEvent e;
        e.event.subject = i < DueReminders ? "Due " + std::to_string(i) : OtherEvent;
        e.event.start = i < DueReminders ? DueNow + 5 : at(2024, 9, 2, 14);
        e.event.end = e.event.start + 30;
        e.event.reminder = i < DueReminders;
        e.event.reminderMinutes = 15;
        if (StoreResult r = store.addEvent(e); !r) {
            std::fprintf(stderr, "an event could not be added: %s\n", r.error.c_str());
            std::exit(1);
        }
    }
}

// Dismiss All of the due reminders next to one change of the other event, both through the store
// and as durable as it makes them: the database writes each change at once, synced; the XML file
// is saved after each, as the calendar saves it within a second. Before each Dismiss All the
// reminders are put back on, untimed.
void measure_dismiss_all(CalendarStore& store, const std::string& label, bool saveAfter)
{
    const auto fail = [](const char* what, const StoreResult& r) {
        std::fprintf(stderr, "%s failed: %s\n", what, r.error.c_str());
        std::exit(1);
    };
    const std::vector<CalendarEvent> due = due_reminders(store, DueNow);
    if (due.size() != static_cast<std::size_t>(DueReminders)) {
        std::fprintf(stderr, "%zu reminders due instead of %d\n", due.size(), DueReminders);
        std::exit(1);
    }
    std::vector<StoredEvent> armed;
    EventId other = 0;
    for (const StoredEvent& s : store.storedEvents()) {
        if (s.event.reminder)
            armed.push_back(s);
        else if (s.event.subject == OtherEvent)
            other = s.event.id;
    }
    const auto written = [&](StoreResult r) {
        if (r && saveAfter)
            r = store.save();
        return r;
    };
    int peerRound = 0;
    bench::Spread ours, peer;
    bench::alternate(
        7,
        [&] {
            if (StoreResult r = written(store.changeStoredEvents(armed)); !r)
                fail("putting the reminders back on", r);
            return seconds_of([&] {
                if (StoreResult r = written(dismiss_reminders(store, due)); !r)
                    fail("Dismiss All", r);
            });
        },
        [&] {
            CalendarEvent changed = store.storedEvent(other)->event;
            changed.subject = std::string(OtherEvent) + " " + std::to_string(++peerRound);
            return seconds_of([&] {
                if (StoreResult r = written(store.changeEvent(changed)); !r)
                    fail("an event change", r);
            });
        },
        ours, peer);
    bench::table_row("calendar Dismiss All, 10k due reminders, " + label, ours, "one event change, same store", peer);
}

// The database filled where a synced change is cheap, then measured on the disk; the XML file
// on the disk.
void measure_dismiss_all(const std::string& root, const std::string& fillRoot)
{
    const std::string fillConf = fillRoot + "/dismiss-fill", conf = root + "/dismiss/db", xmlConf = root + "/dismiss/xml";
    for (const std::string& f : {fillConf, conf, xmlConf})
        fs::create_directories(f);
    {
        calsql::SqlCalendarStore fill(database_store_connection(fillConf));
        fill.create();
        add_due_events(fill);
    }
    const std::string dbPath = conf + "/tesmar.db";
    copy_file(fillConf + "/tesmar.db", dbPath);
    fs::remove_all(fillConf);
    calsql::SqlCalendarStore store(database_store_connection(conf));
    if (StoreResult r = store.open(); !r) {
        std::fprintf(stderr, "cannot open %s: %s\n", dbPath.c_str(), r.error.c_str());
        std::exit(1);
    }
    measure_dismiss_all(store, "database (synced)", false);
    store.close();

    XmlCalendarStore xml(xml_store_connection(xmlConf));
    xml.create();
    add_due_events(xml);
    xml.save();
    measure_dismiss_all(xml, "XML file (saved)", true);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string(argv[1]) == "--window" || std::string(argv[1]) == "--window-loaded"))
        return quillet_window(argc, argv, std::string(argv[1]) == "--window-loaded");

    // "--xml": only the XML file's save and load, which need neither the database nor Quillet.
    const bool xmlOnly = argc == 2 && std::string(argv[1]) == "--xml";
    // "--start": only Quillet's start next to the minimal window.
    const bool startOnly = argc == 2 && std::string(argv[1]) == "--start";
    // "--dismiss": only Dismiss All next to one event change.
    const bool dismissOnly = argc == 2 && std::string(argv[1]) == "--dismiss";
    QCoreApplication app(argc, argv);
    // Both sides of every comparison on the same disk file system.
    char root[] = "/var/tmp/bench-calendar-store.XXXXXX";
    if (!::mkdtemp(root)) {
        std::perror("mkdtemp");
        return 1;
    }
    // The database is filled where a synced change is cheap, so the run stays short; it is
    // measured only after it has been copied to the disk.
    std::string fillRoot = root;
    char memory[] = "/dev/shm/bench-calendar-fill.XXXXXX";
    if (::access("/dev/shm", W_OK) == 0 && ::mkdtemp(memory))
        fillRoot = memory;
    std::printf("calendar stores on disk in %s\n", root);
    // Quillet's start first, while this process is still small (each program measured is forked
    // from it).
    bool measured = true;
    if (!xmlOnly && !dismissOnly)
        measured = measure_window_start(root);
    for (const Size& size : {Size{1000, 50}, Size{10000, 500}, Size{100000, 5000}}) {
        if (startOnly || dismissOnly)
            break;
        if (xmlOnly)
            measure_xml(bench_calendar_events(size.events - size.series, size.series), root,
                        std::to_string(size.events / 1000) + "k");
        else
            measure(size, root, fillRoot);
    }
    if (!xmlOnly && !startOnly)
        measure_dismiss_all(root, fillRoot);
    std::error_code ec;
    fs::remove_all(root, ec);
    if (fillRoot != root)
        fs::remove_all(fillRoot, ec);
    return measured ? 0 : 1;
}

#endif
