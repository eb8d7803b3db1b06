// The calendar stores with 10,000 events (500 of them recurring): the XML store saved and loaded
// next to a plain write of the same bytes, and the SQLite store filled change by change, loaded
// and asked for one day's events, next to plain SQLite inserting the same number of rows.
#include "CalendarBenchEvents.h"
#include "CalendarFiles.h"
#include "CalendarStoreFactory.h"
#include "CalendarXml.h"
#include "SqlCalendarStore.h"
#include "XmlCalendarStore.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace cal;

double ms_since(Clock::time_point begin) { return std::chrono::duration<double, std::milli>(Clock::now() - begin).count(); }

// Plain SQLite: the same number of rows of the same width in one transaction.
double plain_sqlite_ms(const std::string& path, int rows)
{
    ::unlink(path.c_str());
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const auto begin = Clock::now();
    sqlite3_exec(db, "CREATE TABLE e (id INTEGER PRIMARY KEY, start TEXT, finish TEXT, subject TEXT, location TEXT, body TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO e (start, finish, subject, location, body) VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        const std::string subject = "Event " + std::to_string(i);
        sqlite3_bind_text(st, 1, "2024-03-05 09:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, "2024-03-05 10:00:00", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, subject.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, "Room 1", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, "Notes for the event\nsecond line", -1, SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = ms_since(begin);
    sqlite3_close(db);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int Singles = 9500, Recurring = 500;
    const char* tmp = std::getenv("TMPDIR");
    char folder[256];
    std::snprintf(folder, sizeof folder, "%s/bench-calendar-store.XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (!::mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string conf = folder;
    const std::vector<StoredEvent> events = bench_calendar_events(Singles, Recurring);
    std::printf("calendar stores, %d events (%d recurring), in %s\n", Singles + Recurring, Recurring, folder);

    // XML: the whole file written atomically, against a plain write of the same bytes.
    XmlCalendarStore xml(xml_store_connection(conf));
    xml.create();
    for (StoredEvent e : events)
        xml.addEvent(e);
    const double xmlSave = median_ms(5, [&] { xml.save(); });
    std::string bytes;
    read_whole_file(xml.path(), bytes);
    const std::string plainPath = conf + "/plain.xml";
    const double plainWrite = median_ms(5, [&] {
        const int fd = ::open(plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::write(fd, bytes.data(), bytes.size()) < 0)
            std::perror("write");
        ::fsync(fd);
        ::close(fd);
    });
    const double xmlLoad = median_ms(5, [&] {
        XmlCalendarStore again(xml_store_connection(conf));
        again.open();
    });
    const double xmlDecode = median_ms(5, [&] {
        CalendarDocument doc;
        decode_calendar_xml(bytes, doc);
    });
    std::printf("  XML store: save %.1f ms (plain write of the same %zu bytes with fsync: %.1f ms)\n", xmlSave, bytes.size(),
                plainWrite);
    std::printf("  XML store: load %.1f ms (of it parsing and checking %.1f ms)\n", xmlLoad, xmlDecode);

    // SQLite: events added as the program adds them, each in its own transaction synced to disk:
    // the cost of one change timed on the first few hundred in the folder above, and the whole
    // calendar filled in a folder in memory where the file system has one (/dev/shm), so the run
    // stays short.
    double perChange = 0;
    {
        calsql::SqlCalendarStore disk(database_store_connection(conf));
        disk.create();
        constexpr int Sample = 200;
        const auto begin = Clock::now();
        for (int i = 0; i < Sample; ++i) {
            StoredEvent e = events[static_cast<std::size_t>(i)];
            disk.addEvent(e);
        }
        perChange = ms_since(begin) / Sample;
        disk.close();
        ::unlink((conf + "/tesmar.db").c_str());
    }
    std::string memoryConf = conf;
    char memoryFolder[] = "/dev/shm/bench-calendar-store.XXXXXX";
    if (::access("/dev/shm", W_OK) == 0 && ::mkdtemp(memoryFolder))
        memoryConf = memoryFolder;
    calsql::SqlCalendarStore db(database_store_connection(memoryConf));
    db.create();
    const auto addBegin = Clock::now();
    for (StoredEvent e : events)
        db.addEvent(e);
    const double sqlAdd = ms_since(addBegin);
    db.save();
    const double plainSql = plain_sqlite_ms(conf + "/plain.db", Singles + Recurring);
    const double sqlLoad = median_ms(3, [&] {
        calsql::SqlCalendarStore again(database_store_connection(memoryConf));
        again.open();
    });
    std::size_t found = 0;
    const Day first = day_from_date(2024, 1, 1);
    const double dayQuery = median_ms(50, [&] { found += db.dayEvents(first + static_cast<Day>(found % 700)).size(); });
    std::printf("  SQLite store: one event added in its own transaction, synced: %.2f ms\n", perChange);
    std::printf("  SQLite store: %d events added one by one in %s: %.0f ms (%.2f ms each)\n", Singles + Recurring,
                memoryConf.c_str(), sqlAdd, sqlAdd / (Singles + Recurring));
    std::printf("  plain SQLite: the same number of rows in one transaction: %.1f ms\n", plainSql);
    std::printf("  SQLite store: load %.1f ms; the events of one day: %.2f ms (target under 100 ms)\n", sqlLoad, dayQuery);
    std::printf("  XML load target under 200 ms: %s\n", xmlLoad < 200 ? "met" : "missed");

    const std::string cleanup[] = {"tesmar.xtp_cal", "tesmar.db", "plain.xml", "plain.db", "tesmar.db-journal"};
    for (const std::string& name : cleanup)
        ::unlink((conf + "/" + name).c_str());
    ::rmdir(folder);
    db.close();
    if (memoryConf != conf) {
        for (const std::string& name : cleanup)
            ::unlink((memoryConf + "/" + name).c_str());
        ::rmdir(memoryConf.c_str());
    }
    return 0;
}
