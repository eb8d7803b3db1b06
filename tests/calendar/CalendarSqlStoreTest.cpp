// The database store, the store choice with it, and what survives a killed program.
#include "CalendarFiles.h"
#include "CalendarStoreFactory.h"
#include "DueRemindersCalendar.h"
#include "FullCalendar.h"
#include "SqlCalendarStore.h"
#include "TempDir.h"
#include "XmlCalendarStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <map>
#include <csignal>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace cal;
using calsql::SqlCalendarStore;

// Declared by hand so that posix_spawn below can hand the test's own environment to the writer
// program; the standard headers included here do not declare it.
extern char** environ;

namespace {

// Runs one statement on the database file beside the store, for looking at what it wrote.
class Peek {
public:
    // Each Peek takes a fresh connection name from the shared counter, because Qt keeps named
    // connections in one process-wide registry. Two Peeks alive at once, such as the temporaries
    // built several times in one statement further down, then never share or replace each other's
    // connection. QSQLITE creates the file if it does not exist, which the foreign-database test
    // uses to build its cases.
    explicit Peek(const std::string& path) : m_name(QStringLiteral("peek-%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(QString::fromStdString(path));
        db.open();
    }
    // The connection is fetched without opening it again, then closed and removed. Each QSqlQuery
    // is local to value or exec, so none still uses the connection when it is removed.
    ~Peek()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Returns the first column of the first row. When the statement fails or yields no rows, an
    // invalid QVariant comes back, so toInt gives 0 and isValid is false. The rows lambda in the
    // exception test relies on isValid to skip days that have no exception row.
    QVariant value(const QString& sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }
    // For statements that yield no row (CREATE, INSERT, DROP). The result is only whether the
    // statement ran.
    bool exec(const QString& sql) const
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(sql);
    }

private:
    // The counter lives in the class and is shared by every Peek in the test binary, so no name is
    // handed out twice during a run.
    static inline int s_count = 0;
    QString m_name;
};

// Renders bytes for failure messages. Printable ASCII from 0x20 to 0x7e is copied as is; every
// other byte becomes a backslash, x and two lowercase hex digits, so a newline byte prints as
// \x0a. The buffer of five holds those four characters and the terminator.
std::string printable(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        char hex[5];
        std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7f ? "%c" : "\\x%02x", c);
        out += hex;
    }
    return out;
}

// The database file opened with SQLite alone, as another program opens it: rows written with
// text bound as the bytes given, and rows read as the bytes and types they hold.
class Plain {
public:
    // One column of a row: its SQLite type and its bytes.
    struct Cell {
        // A default Cell reads as SQL NULL with no bytes. The defaulted == compares type and bytes
        // together, so an INTEGER 5 and a TEXT "5" are different cells.
        int type = SQLITE_NULL;
        std::string bytes;
        bool operator==(const Cell&) const = default;
        // Declared as a friend so that gtest finds it by argument-dependent lookup and prints a
        // differing Cell through printable instead of as raw bytes.
        friend void PrintTo(const Cell& c, std::ostream* os);
    };
    using Cells = std::map<std::string, Cell>;

    // The file is opened read-write without SQLITE_OPEN_CREATE, so a missing file is an open
    // failure rather than a new empty database. A failure is recorded, but construction still
    // completes.
    explicit Plain(const std::string& path)
    {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK) << path;
    }
    // Every statement is finalized inside the method that prepared it, so no statement is still
    // open when the handle is closed.
    ~Plain() { sqlite3_close(m_db); }

    // Runs one or more statements with no callback. The result is true only on SQLITE_OK, and the
    // error text is dropped.
    bool exec(const std::string& sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Inserts one row into `table`: each column's value bound as text, byte for byte, or as a
    // whole number; returns its number.
    sqlite3_int64 insert(const std::string& table, const std::vector<std::pair<std::string, std::string>>& texts,
                         const std::vector<std::pair<std::string, long long>>& numbers = {})
    {
        // The column list and the placeholder list grow together, texts first and then numbers, so
        // the bind positions below line up with them. For example, texts {Name} and numbers
        // {ScheduleID} give INSERT INTO Schedules (Name, ScheduleID) VALUES (?, ?).
        std::string columns, marks;
        const auto add = [&](const std::string& column) {
            columns += (columns.empty() ? "" : ", ") + column;
            marks += marks.empty() ? "?" : ", ?";
        };
        for (const auto& [c, v] : texts)
            add(c);
        for (const auto& [c, v] : numbers)
            add(c);
        // Table and column names are pasted into the SQL text; every value goes in through a
        // binding.
        sqlite3_stmt* s = prepare("INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")");
        int i = 0;
        // Binding with an explicit length and SQLITE_UTF8 stores the bytes unchanged and typed
        // TEXT, embedded NUL and non-UTF-8 bytes included; the 24-byte Body with a NUL depends on
        // this. SQLITE_TRANSIENT makes SQLite copy the bytes before the caller's string can
        // change.
        for (const auto& [c, v] : texts)
            sqlite3_bind_text64(s, ++i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        for (const auto& [c, v] : numbers)
            sqlite3_bind_int64(s, ++i, v);
        // One step finishes an INSERT. Any other result, such as a constraint failure, is reported
        // together with SQLite's message.
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE) << sqlite3_errmsg(m_db);
        sqlite3_finalize(s);
        // This is the rowid of the last insert on this connection. The tests use it as the row's
        // EventID, RecurrencePatternID or ScheduleID.
        return sqlite3_last_insert_rowid(m_db);
    }
    // Every column of one row of `table`.
    Cells row(const std::string& table, const std::string& key, sqlite3_int64 id)
    {
        // SELECT * brings back every column, including those the store never reads, so a
        // comparison of two readings covers the whole row.
        sqlite3_stmt* s = prepare("SELECT * FROM " + table + " WHERE " + key + " = ?");
        sqlite3_bind_int64(s, 1, id);
        Cells out;
        // Only the first matching row is read. When none matches the map stays empty, which the
        // schedule test uses to see that a row was removed. Looking up by RecurrenceState = 3
        // therefore gives the first exception row.
        if (sqlite3_step(s) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                // Cells are keyed by column name, so comparisons do not depend on column order.
                Cell& c = out[sqlite3_column_name(s, i)];
                c.type = sqlite3_column_type(s, i);
                // The type is read before the blob because fetching the blob may convert the
                // value. Going through the blob gives the stored bytes with no text conversion,
                // and an INTEGER comes back as its decimal text, so 5 becomes "5". For NULL the
                // pointer is null and the bytes stay empty.
                const auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
                c.bytes.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
            }
        sqlite3_finalize(s);
        return out;
    }

private:
    // Failures are reported with the SQL text and SQLite's message. On failure the statement
    // handed back is null.
    sqlite3_stmt* prepare(const std::string& sql)
    {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(m_db);
        return s;
    }
    sqlite3* m_db = nullptr;
};

// Writes the numeric SQLite type, then the bytes in printable form between quotes.
void PrintTo(const Plain::Cell& c, std::ostream* os)
{
    *os << "type " << c.type << " \"" << printable(c.bytes) << "\"";
}

// The columns whose cells differ between two readings of one row.
std::set<std::string> changed_columns(const Plain::Cells& before, const Plain::Cells& after)
{
    // Only columns present in before are looked at. A column that is missing from after, or whose
    // type or bytes differ, is reported; a column that exists only in after is not.
    std::set<std::string> out;
    for (const auto& [column, cell] : before)
        if (!after.count(column) || after.at(column) != cell)
            out.insert(column);
    return out;
}

// Checks three fixed names in a fixed order, so the result's order is fixed too: a folder holding
// the .db and the .mdb file gives {"tesmar.db", "tesmar.mdb"}. Any other file, such as a copy set
// aside with .bad- in its name, is not listed.
std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> out;
    for (const char* name : {"tesmar.db", "tesmar.xtp_cal", "tesmar.mdb"})
        if (fileExists(folder + "/" + name))
            out.push_back(name);
    return out;
}

// The calendar with the numbers the store gave it.
std::vector<StoredEvent> add_all(CalendarStore& store, const CalendarDocument& doc)
{
    // Options and schedules go in before the events.
    store.setOptions(doc.options);
    store.setSchedules(doc.schedules);
    std::vector<StoredEvent> added;
    // Each event is copied so that addEvent can write the numbers it assigns into the copy. The
    // collected copies carry those numbers while doc stays unchanged, and the round-trip test
    // compares the two to see exactly what the store set.
    for (StoredEvent e : doc.events) {
        EXPECT_TRUE(store.addEvent(e).ok);
        added.push_back(e);
    }
    return added;
}

}  // namespace

// The store is opened, created, filled and saved in an inner scope, then read afresh by a second
// store on the same connection and inspected raw through Peek.
TEST(SqlCalendarStore, EveryFieldRoundTripsWithNumbersFromTheInsert)
{
    TempDir dir;
    const std::string connection = database_store_connection(dir.path());
    const CalendarDocument doc = full_calendar();
    std::vector<StoredEvent> added;
    {
        SqlCalendarStore store(connection);
        // Opening before creating reports NotFound, and the check that follows makes sure this did
        // not leave a database file behind.
        EXPECT_EQ(store.open().failure, StoreFailure::NotFound);
        EXPECT_FALSE(fileExists(dir.file("tesmar.db")));
        ASSERT_TRUE(store.create().ok);
        // A second create on an existing database is refused with Exists rather than starting
        // over.
        EXPECT_EQ(store.create().failure, StoreFailure::Exists);
        added = add_all(store, doc);
        ASSERT_TRUE(store.save().ok);
        // What the store holds after the save equals what addEvent handed back, numbers included.
        EXPECT_EQ(store.storedEvents(), added);
    }
    // Numbered by the database in the order of adding (exception rows take numbers too),
    // whatever the calendar held before.
    EXPECT_EQ(added[0].event.id, 1u);
    // Builds each expected event from doc and copies in only the numbers the store assigned: the
    // event id, the pattern id, the pattern's master id, and for each exception the master's id
    // and the pattern's number. Every other field must come back as doc had it.
    for (std::size_t i = 0; i < added.size(); ++i) {
        // Numbers strictly increase in the order of adding.
        if (i > 0) {
            EXPECT_GT(added[i].event.id, added[i - 1].event.id);
        }
        StoredEvent expected = doc.events[i];
        expected.event.id = added[i].event.id;
        if (expected.pattern) {
            expected.event.patternId = expected.pattern->id = added[i].pattern->id;
            expected.pattern->masterId = added[i].event.id;
            for (CalendarEvent& ex : expected.pattern->exceptions) {
                ex.id = expected.event.id;
                ex.patternId = expected.pattern->id;
            }
        }
        EXPECT_EQ(added[i], expected) << "event " << i;
    }
    // A second store on the same connection reads the file afresh. An empty note means no row was
    // left out while reading.
    SqlCalendarStore again(connection);
    const StoreResult r = again.open();
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.note.empty()) << r.note;
    EXPECT_EQ(again.kind(), DatabaseStoreKind);
    EXPECT_EQ(again.storedEvents(), added);
    EXPECT_EQ(again.options(), doc.options);
    EXPECT_EQ(again.schedules(), doc.schedules);

    // Peek reads the raw file, so the checks below look at the columns as written rather than at
    // the store's view of them.
    Peek peek(dir.file("tesmar.db"));
    // Exceptions are rows of "Event" with state 3; a daily series on every weekday is written
    // with interval 0.
    EXPECT_EQ(peek.value(QStringLiteral("SELECT count(*) FROM Event WHERE RecurrenceState = 3")).toInt(), 2);
    EXPECT_EQ(peek.value(QStringLiteral("SELECT OccurrenceInterval FROM RecurrencePattern WHERE IsEveryWeekDay = 1")).toInt(), 0);
    // The first event's icon list is found as a custom property inside its XML text column.
    EXPECT_EQ(peek.value(QStringLiteral("SELECT CustomPropertiesXMLData FROM Event WHERE EventID = 1")).toString().contains(
                  QStringLiteral("Name=\"*xtp*CustomIcons\" Value=\"-1,-4,12\"")),
              true);
}

TEST(SqlCalendarStore, ChangesAreWrittenAtOnceAndSurviveWithoutASave)
{
    TempDir dir;
    const std::string connection = database_store_connection(dir.path());
    const CalendarDocument doc = full_calendar();
    std::vector<StoredEvent> added;
    // save is never called in this test; the second store opened below is what shows that every
    // change reached the file.
    SqlCalendarStore store(connection);
    ASSERT_TRUE(store.create().ok);
    added = add_all(store, doc);

    // An occurrence moved, the single event changed, a series made single, one deleted.
    const StoredEvent weekly = added[3];
    // The range expands series into occurrences, and the one picked is an occurrence of the weekly
    // series in added[3].
    auto occurrences = store.events(at(2024, 2, 1), at(2024, 2, 29));
    auto occ = std::find_if(occurrences.begin(), occurrences.end(),
                            [&](const CalendarEvent& e) { return e.id == weekly.event.id && e.state == RecurrenceState::Occurrence; });
    ASSERT_NE(occ, occurrences.end());
    CalendarEvent moved = *occ;
    moved.start += 60;
    moved.end += 60;
    // A subject holding SQL text; the check further down that the Event table still exists shows
    // that values are bound, not pasted into statements.
    moved.subject = "it's moved; DROP TABLE Event; --";
    ASSERT_TRUE(store.changeEvent(moved).ok);
    CalendarEvent single = added[0].event;
    single.subject = "changed";
    ASSERT_TRUE(store.changeEvent(single).ok);
    StoredEvent flattened = added[1];
    // Dropping the pattern and changing the series makes it a single event. The final Peek checks
    // that no pattern row still names its master.
    flattened.pattern.reset();
    ASSERT_TRUE(store.changeSeries(flattened).ok);
    ASSERT_TRUE(store.deleteEvent(added[2].event).ok);
    StoredEvent regrown = added[4];
    regrown.pattern = RecurrencePattern::weekly(1, 4).startingOn(day_of(at(2024, 1, 1)));
    regrown.pattern->id = 99;   // a new pattern takes its number from the insert
    ASSERT_TRUE(store.changeSeries(StoredEvent(added[4])).ok);

    // The expectation is the store's own view after all the changes, so the reopened store must
    // match it exactly.
    const auto expected = store.storedEvents();
    SqlCalendarStore again(connection);
    ASSERT_TRUE(again.open().ok);
    EXPECT_EQ(again.storedEvents(), expected);
    // One fewer stored event than were added, because one was deleted.
    EXPECT_EQ(again.storedEvents().size(), added.size() - 1);
    const auto shown = again.events(at(2024, 2, 1), at(2024, 2, 29));
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const CalendarEvent& e) { return e.subject == moved.subject; }));
    Peek peek(dir.file("tesmar.db"));
    EXPECT_EQ(peek.value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Event'")).toInt(), 1);
    EXPECT_EQ(peek.value(QStringLiteral("SELECT count(*) FROM RecurrencePattern WHERE MasterEventID = %1").arg(added[1].event.id)).toInt(), 0);
}

TEST(SqlCalendarStore, TablesKeysOptionsRowsAndTheDayRule)
{
    TempDir dir;
    const std::string connection = database_store_connection(dir.path());
    {
        SqlCalendarStore store(connection);
        ASSERT_TRUE(store.create().ok);
        // The save writes an options row holding 15, the flush writes a second holding 10, and the
        // next flush, with nothing changed, writes none, giving two rows. The reopened store later
        // reads 10, the later row.
        CalendarOptions o;
        o.dayViewScaleInterval = 15;
        store.setOptions(o);
        ASSERT_TRUE(store.save().ok);
        o.dayViewScaleInterval = 10;
        store.setOptions(o);
        ASSERT_TRUE(store.flush().ok);
        ASSERT_TRUE(store.flush().ok);   // nothing changed: no row
        EXPECT_EQ(store.optionsRows(), 2);

        // Runs from 30 March 22:00 to 1 April 02:00, so it belongs to three days. 29 March must be
        // empty, and 2 April must show only the next day's event.
        StoredEvent span;
        span.event = event_at(at(2024, 3, 30, 22), at(2024, 4, 1, 2), "three days");
        ASSERT_TRUE(store.addEvent(span).ok);
        StoredEvent other;
        other.event = event_at(at(2024, 4, 2, 9), at(2024, 4, 2, 10), "next day");
        ASSERT_TRUE(store.addEvent(other).ok);
        StoredEvent series;
        series.event = event_at(at(2024, 3, 31, 9), at(2024, 3, 31, 10), "series");
        series.pattern = RecurrencePattern::daily(1).startingOn(day_of(at(2024, 3, 31)));
        // The series' first occurrence moved 30 minutes; its original times are kept in
        // originalStart and originalEnd.
        CalendarEvent ex = series.event;
        ex.state = RecurrenceState::Exception;
        ex.originalStart = ex.start;
        ex.originalEnd = ex.end;
        ex.start += 30;
        ex.end += 30;
        series.pattern->exceptions = {ex};
        ASSERT_TRUE(store.addEvent(series).ok);

        // Lists the subjects in the order dayEvents returns them, so the expected vectors also pin
        // that order.
        const auto subjects = [&](Day day) {
            std::vector<std::string> out;
            for (const CalendarEvent& e : store.dayEvents(day))
                out.push_back(e.subject);
            return out;
        };
        EXPECT_EQ(subjects(day_of(at(2024, 3, 29))), std::vector<std::string>{});
        EXPECT_EQ(subjects(day_of(at(2024, 3, 30))), std::vector<std::string>{"three days"});
        // The exception row is not one of the day's stored events; its master is.
        EXPECT_EQ(subjects(day_of(at(2024, 3, 31))), (std::vector<std::string>{"three days", "series"}));
        EXPECT_EQ(subjects(day_of(at(2024, 4, 1))), std::vector<std::string>{"three days"});
        EXPECT_EQ(subjects(day_of(at(2024, 4, 2))), std::vector<std::string>{"next day"});
    }
    Peek peek(dir.file("tesmar.db"));
    // Each table's stored CREATE statement must carry a primary key constraint named PK.
    for (const char* table : {"Event", "RecurrencePattern", "Schedules", "Options"}) {
        const QString sql = peek.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                                           .arg(QString::fromLatin1(table)))
                                .toString();
        EXPECT_TRUE(sql.contains(QStringLiteral("CONSTRAINT PK PRIMARY KEY"))) << table;
    }
    const QString indexes = QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Event' "
                                           "AND name IN ('EventByPattern', 'EventByStart')");
    EXPECT_EQ(peek.value(indexes).toInt(), 2);
    // Tables and indexes a database lacks are added when it is opened; the later options row
    // is read, and the day rule holds for what was read.
    ASSERT_TRUE(peek.exec(QStringLiteral("DROP TABLE Schedules")));
    ASSERT_TRUE(peek.exec(QStringLiteral("DROP INDEX EventByStart")));
    SqlCalendarStore again(connection);
    ASSERT_TRUE(again.open().ok);
    EXPECT_EQ(again.options().dayViewScaleInterval, 10);
    EXPECT_EQ(peek.value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Schedules'")).toInt(), 1);
    EXPECT_EQ(peek.value(indexes).toInt(), 2);
    ASSERT_EQ(again.dayEvents(day_of(at(2024, 4, 1))).size(), 1u);
    EXPECT_EQ(again.dayEvents(day_of(at(2024, 4, 1)))[0].subject, "three days");
}

// A database that is not this calendar's is only read: it is refused, and not one byte of it
// changes, whether it is opened alone or met at start. One that is (even one that a cut-short
// creation left empty) is opened.
TEST(SqlCalendarStore, AForeignDatabaseIsLeftByteForByte)
{
    struct Case {
        const char* name;
        std::vector<const char*> statements;
        bool ours;
    };
    // Only the last case counts as this calendar's; each of the others has at least one table that
    // rules it out.
    const Case cases[] = {
        {"its own Event table", {"CREATE TABLE Event (a, b, c)", "INSERT INTO Event VALUES (1, 2, 3)"}, false},
        {"our Event beside its own RecurrencePattern",
         {"CREATE TABLE Event (EventID INTEGER PRIMARY KEY, StartDateTime, EndDateTime)", "CREATE TABLE RecurrencePattern (x)"}, false},
        {"tables of other names only", {"CREATE TABLE notes (t TEXT)", "INSERT INTO notes VALUES ('keep me')"}, false},
        {"an Options table alone", {"CREATE TABLE Options (k, v)"}, false},
        {"an empty database", {}, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("tesmar.db");
        // A zero-byte file, which SQLite treats as an empty database; the store takes it as its
        // own.
        if (c.statements.empty()) {
            ASSERT_TRUE(writeFileBytes(path, ""));
        } else {
            // Peek creates the file and runs the statements. It is destroyed at the end of the
            // block, so its connection is closed before the store reads the file.
            Peek make(path);
            for (const char* sql : c.statements)
                ASSERT_TRUE(make.exec(QString::fromLatin1(sql))) << c.name << ": " << sql;
        }
        const std::string before = readFileBytes(path);
        {
            SqlCalendarStore store(database_store_connection(dir.path()));
            const StoreResult r = store.open();
            EXPECT_EQ(r.ok, c.ours) << c.name << ": " << r.error;
            // The accepted case skips the byte checks, because opening it may add the store's
            // tables.
            if (c.ours)
                continue;
            EXPECT_EQ(r.failure, StoreFailure::NotAStore) << c.name;
        }
        EXPECT_EQ(readFileBytes(path), before) << c.name;
        // No rollback journal was left behind, so the refusal did not leave a write in progress.
        EXPECT_FALSE(fileExists(path + "-journal")) << c.name;

        // At start the file is kept (aside when a new calendar must be made), bytes unchanged.
        StoreChoice choice = choose_calendar_store(dir.path(), calsql::make_database_store);
        // At start, a foreign file is set aside and another kind of store is used, with a single
        // message that names where the file went.
        EXPECT_NE(choice.store->kind(), DatabaseStoreKind) << c.name;
        ASSERT_EQ(choice.messages.size(), 1u) << c.name;
        const std::string& message = choice.messages[0];
        // The kept path is taken from the message, starting at the file's path followed by .bad-
        // and ending just before the next comma.
        const auto at = message.find(path + ".bad-");
        ASSERT_NE(at, std::string::npos) << message;
        const std::string kept = message.substr(at, message.find(',', at) - at);
        // The copy set aside holds exactly the bytes of the original.
        EXPECT_EQ(readFileBytes(kept), before) << c.name;
    }
}

// An exception keeps its row, and so its EventID, for as long as it exists: through changes of
// its series, of itself and of its siblings, and across a reopening of the database.
TEST(SqlCalendarStore, ExceptionRowsKeepTheirNumbers)
{
    TempDir dir;
    const std::string connection = database_store_connection(dir.path());
    const Minutes first = at(2024, 3, 4, 9);
    // Builds an exception replacing the occurrence dayOffset days after the first and moves it an
    // hour later. With first at 4 March 09:00 and an offset of 2, it replaces 6 March 09:00–10:00
    // and is shown 10:00–11:00 as "moved 2".
    const auto exception_at = [](const StoredEvent& series, int dayOffset) {
        CalendarEvent ex = series.event;
        ex.state = RecurrenceState::Exception;
        ex.originalStart = series.event.start + dayOffset * MinutesPerDay;
        ex.originalEnd = series.event.end + dayOffset * MinutesPerDay;
        ex.start = ex.originalStart + 60;
        ex.end = ex.originalEnd + 60;
        ex.subject = "moved " + std::to_string(dayOffset);
        return ex;
    };
    StoredEvent series;
    series.event = event_at(first, first + 60, "daily");
    series.pattern = RecurrencePattern::daily(1).startingOn(day_of(first));
    // The pattern's start time and duration match the master's 09:00 and sixty minutes.
    series.pattern->startTime = minute_of_day(first);
    series.pattern->durationMinutes = 60;
    series.pattern->exceptions = {exception_at(series, 1), exception_at(series, 2)};

    // Exception rows by the occurrence they replace.
    const auto rows = [&] {
        // A new Peek on each call sees what the store has written so far. Each subject maps to its
        // row's EventID, and days with no row are left out.
        Peek peek(dir.file("tesmar.db"));
        std::map<std::string, int> out;
        for (int day = 1; day <= 3; ++day) {
            const QVariant id = peek.value(QStringLiteral("SELECT EventID FROM Event WHERE RecurrenceState = 3 AND Subject LIKE 'moved %1%'").arg(day));
            if (id.isValid())
                out["moved " + std::to_string(day)] = id.toInt();
        }
        return out;
    };

    SqlCalendarStore store(connection);
    ASSERT_TRUE(store.create().ok);
    ASSERT_TRUE(store.addEvent(series).ok);
    // Adding the series writes one row for each of its two exceptions.
    const auto added = rows();
    ASSERT_EQ(added.size(), 2u);

    // The series changes: its subject, then its pattern's end.
    StoredEvent changed = *store.storedEvent(series.event.id);
    changed.event.subject = "daily, renamed";
    // Neither a rename nor ending the pattern after 30 occurrences may replace the exception rows,
    // so their EventIDs must stay the same.
    ASSERT_TRUE(store.changeSeries(changed).ok);
    EXPECT_EQ(rows(), added);
    changed.pattern->endingAfter(30);
    ASSERT_TRUE(store.changeSeries(changed).ok);
    EXPECT_EQ(rows(), added);

    // One exception moves again; a third occurrence becomes one.
    CalendarEvent again = exception_at(series, 2);
    again.start += 30;
    again.end += 30;
    ASSERT_TRUE(store.changeEvent(again).ok);
    // Day three's occurrence with new times and subject; changing it makes it an exception in a
    // new row.
    CalendarEvent third = exception_at(series, 3);
    third.state = RecurrenceState::Occurrence;
    ASSERT_TRUE(store.changeEvent(third).ok);
    auto now = rows();
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now["moved 1"], added.at("moved 1"));
    EXPECT_EQ(now["moved 2"], added.at("moved 2"));
    // The new row takes a number after the existing ones.
    EXPECT_GT(now["moved 3"], added.at("moved 2"));
    const auto withThird = now;
    // Closed before the database is opened again by another store.
    store.close();

    // Reopened: the numbers were read with the rows, and a change keeps them; an exception
    // taken away takes only its own row.
    SqlCalendarStore reopened(connection);
    ASSERT_TRUE(reopened.open().ok);
    // The exceptions, with their numbers, are read along with the series.
    StoredEvent read = *reopened.storedEvent(series.event.id);
    ASSERT_EQ(read.pattern->exceptions.size(), 3u);
    read.event.location = "room 2";
    ASSERT_TRUE(reopened.changeSeries(read).ok);
    EXPECT_EQ(rows(), withThird);
    // Removes the first exception listed, which the checks that follow show is "moved 1".
    read.pattern->exceptions.erase(read.pattern->exceptions.begin());
    ASSERT_TRUE(reopened.changeSeries(read).ok);
    now = rows();
    EXPECT_EQ(now.count("moved 1"), 0u);
    EXPECT_EQ(now["moved 2"], withThird.at("moved 2"));
    EXPECT_EQ(now["moved 3"], withThird.at("moved 3"));
}

TEST(SqlCalendarStore, RowsThatCannotBeReadAreLeftInTheDatabase)
{
    TempDir dir;
    const std::string connection = database_store_connection(dir.path());
    {
        SqlCalendarStore store(connection);
        ASSERT_TRUE(store.create().ok);
        StoredEvent e;
        e.event = event_at(at(2024, 1, 1, 9), at(2024, 1, 1, 10), "good");
        ASSERT_TRUE(store.addEvent(e).ok);
    }
    {
        Peek peek(dir.file("tesmar.db"));
        // 30 February does not exist, so the start cannot be read.
        ASSERT_TRUE(peek.exec(QStringLiteral(
            "INSERT INTO Event (StartDateTime, EndDateTime, Subject) VALUES ('2024-02-30 09:00:00', '2024-03-01 10:00:00', 'bad date')")));
        // State 1, as masters are written in this file, pointing at pattern 77, which no row
        // holds.
        ASSERT_TRUE(peek.exec(QStringLiteral(
            "INSERT INTO Event (StartDateTime, EndDateTime, Subject, RecurrenceState, RecurrencePatternID) "
            "VALUES ('2024-01-01 09:00:00', '2024-01-01 10:00:00', 'no pattern', 1, 77)")));
        // XML text cut short, so the properties cannot be parsed.
        ASSERT_TRUE(peek.exec(QStringLiteral(
            "INSERT INTO Event (StartDateTime, EndDateTime, Subject, CustomPropertiesXMLData) "
            "VALUES ('2024-01-01 09:00:00', '2024-01-01 10:00:00', 'bad xml', '<Calendar><Custom')")));
    }
    SqlCalendarStore store(connection);
    const StoreResult r = store.open();
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(store.storedEvents().size(), 1u);
    EXPECT_EQ(store.storedEvents()[0].event.subject, "good");
    // The note names each of the three rows that were left out.
    for (const char* named : {"bad date", "no pattern", "bad xml"})
        EXPECT_NE(r.note.find(named), std::string::npos) << r.note;
    store.close();
    Peek peek(dir.file("tesmar.db"));
    // All four rows are still there after the store closes: the unreadable ones were skipped, not
    // deleted.
    EXPECT_EQ(peek.value(QStringLiteral("SELECT count(*) FROM Event")).toInt(), 4);
}

// Values another program may have put in the columns: each row is read as it was before the
// rows were read directly, or left out with its cause named.
TEST(SqlCalendarStore, ValuesWrittenByOtherProgramsAreReadOrNamed)
{
    struct Case {
        const char* subject;
        const char* columns;   // the other columns of the insert
        const char* values;
        bool read;
        Minutes start;
        int label;
        const char* named;   // in the note when the row is left out
    };
    const Case cases[] = {
        {"plain", "StartDateTime, EndDateTime, LabelID", "'2024-03-05 09:30:00', '2024-03-05 10:00:00', 4", true,
         at(2024, 3, 5, 9, 30), 4, ""},
        {"day only", "StartDateTime, EndDateTime", "'2024-03-05', '2024-03-06'", true, at(2024, 3, 5), 0, ""},
        {"with T, no seconds", "StartDateTime, EndDateTime", "'2024-03-05T09:30', '2024-03-05T10:00'", true,
         at(2024, 3, 5, 9, 30), 0, ""},
        {"number with blanks", "StartDateTime, EndDateTime, Subject, LabelID",
         "'2024-03-05 09:30:00', '2024-03-05 10:00:00', 'number with blanks', ' 7 '", true, at(2024, 3, 5, 9, 30), 7, ""},
        {"whole real", "StartDateTime, EndDateTime, LabelID", "'2024-03-05 09:30:00', '2024-03-05 10:00:00', 3.0", true,
         at(2024, 3, 5, 9, 30), 3, ""},
        {"word for a number", "StartDateTime, EndDateTime, LabelID", "'2024-03-05 09:30:00', '2024-03-05 10:00:00', 'red'",
         false, 0, 0, "LabelID is out of range: red"},
        {"hour 24", "StartDateTime, EndDateTime", "'2024-03-05 24:00:00', '2024-03-06 10:00:00'", false, 0, 0,
         "StartDateTime is not a valid date: 2024-03-05 24:00:00"},
        {"fractional seconds", "StartDateTime, EndDateTime", "'2024-03-05 09:30:00.000', '2024-03-05 10:00:00'", false, 0, 0,
         "StartDateTime is not a valid date"},
        {"number for a date", "StartDateTime, EndDateTime", "20240305, '2024-03-05 10:00:00'", false, 0, 0,
         "StartDateTime is not a valid date: 20240305"},
        {"no start", "EndDateTime", "'2024-03-05 10:00:00'", false, 0, 0, "StartDateTime is not a valid date"},
    };
    TempDir dir;
    const std::string connection = database_store_connection(dir.path());
    {
        SqlCalendarStore store(connection);
        ASSERT_TRUE(store.create().ok);
    }
    {
        Peek peek(dir.file("tesmar.db"));
        // The subject column is added unless the case's own columns already include Subject, as
        // only "number with blanks" does, in which case its values carry the subject. The values
        // are SQL literals, so 3.0 and 20240305 go in unquoted.
        for (const Case& c : cases) {
            const std::string columns = c.columns;
            const QString sql = columns.find("Subject") == std::string::npos
                                    ? QStringLiteral("INSERT INTO Event (Subject, %1) VALUES ('%2', %3)")
                                          .arg(QString::fromLatin1(c.columns), QString::fromLatin1(c.subject),
                                               QString::fromLatin1(c.values))
                                    : QStringLiteral("INSERT INTO Event (%1) VALUES (%2)")
                                          .arg(QString::fromLatin1(c.columns), QString::fromLatin1(c.values));
            ASSERT_TRUE(peek.exec(sql)) << c.subject;
        }
        // A subject that is not UTF-8 comes back byte for byte.
        ASSERT_TRUE(peek.exec(QStringLiteral("INSERT INTO Event (Subject, StartDateTime, EndDateTime) VALUES "
                                             "(CAST(X'4361666580' AS TEXT), '2024-03-05 09:30:00', '2024-03-05 10:00:00')")));
    }
    SqlCalendarStore store(connection);
    const StoreResult r = store.open();
    ASSERT_TRUE(r.ok) << r.error;
    // Keyed by subject, so each case's subject must be distinct, as they are.
    std::map<std::string, CalendarEvent> read;
    for (const StoredEvent& s : store.storedEvents())
        read[s.event.subject] = s.event;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        ASSERT_EQ(read.count(c.subject), c.read ? 1u : 0u) << r.note;
        if (c.read) {
            EXPECT_EQ(read[c.subject].start, c.start);
            EXPECT_EQ(read[c.subject].label, c.label);
        } else {
            // The note's form is the quoted subject, " left out: ", then the cause. For example:
            // "word for a number" in quotes, then " left out: LabelID is out of range: red".
            EXPECT_NE(r.note.find(std::string("\"") + c.subject + "\" left out: " + c.named), std::string::npos) << r.note;
        }
    }
    // The subject of the cast row comes back as exactly those five bytes.
    EXPECT_EQ(read.count(std::string("Caf\x65\x80", 5)), 1u);
}

// Texts another program stored as bytes that are not UTF-8, and values in forms the store reads
// but does not write: a change of an event writes its changed fields and leaves every other
// column as it was, byte for byte and of the same type.
namespace {

struct StoredField {
    const char* column;
    std::string bytes;   // stored as text
};

// The event's fields as another program stored them.
const std::vector<StoredField>& foreign_event_fields()
{
    // Built once and returned by reference. Body is built with an explicit length of 24, so the
    // bytes after the NUL are kept; a plain C string would stop at it.
    static const std::vector<StoredField> fields = {
        {"Subject", "Caf\xe9 \x80 \xff"},                          // Latin-1, a lone continuation byte, 0xff
        {"Location", "M\xfcnchen \xc0\xaf"},                       // Latin-1 and an overlong slash
        {"RemainderSoundFile", "/sounds/\xe4lert.wav"},
        {"Body", std::string("line one\r\nline\xa0two\0three", 24)},   // a Latin-1 blank and a NUL byte
        // Properties written as another program writes them: read, but not as the store writes them.
        {"CustomPropertiesXMLData",
         "<?xml version='1.0' encoding='ISO-8859-1'?>\n<Calendar>\n\t<CustomProperties>"
         "<CustomProperty Name='colour' Value='bl\xe9' VariantType='8'/></CustomProperties>\n</Calendar>"},
        // Dates in forms the store reads and writes otherwise.
        {"Created", "2024-03-01T08:15"},
        {"Modified", "2024-03-02"},
    };
    return fields;
}

// Same order as the fields, in the shape Plain::insert takes.
std::vector<std::pair<std::string, std::string>> texts_of(const std::vector<StoredField>& fields)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const StoredField& f : fields)
        out.emplace_back(f.column, f.bytes);
    return out;
}

// Each column must exist, be typed TEXT and hold the same bytes. The bytes are compared in
// printable form so a failure shows readable text; an ASSERT here ends only the current call of
// the helper.
void expect_fields_kept(const Plain::Cells& row, const std::vector<StoredField>& fields, const char* what)
{
    for (const StoredField& f : fields) {
        SCOPED_TRACE(std::string(what) + ", " + f.column);
        ASSERT_EQ(row.count(f.column), 1u);
        EXPECT_EQ(row.at(f.column).type, SQLITE_TEXT);
        EXPECT_EQ(printable(row.at(f.column).bytes), printable(f.bytes));
    }
}

}  // namespace

// The times an event keeps of itself have seconds, which every row written from the event keeps:
// an occurrence changed becomes an exception row made when the series was.
TEST(SqlCalendarStore, CreationTimesKeepTheirSecondsInTheRowsWritten)
{
    TempDir dir;
    const std::string connection = database_store_connection(dir.path());
    {
        SqlCalendarStore store(connection);
        ASSERT_TRUE(store.create().ok);
    }
    {
        Plain plain(dir.file("tesmar.db"));
        // The master row, in state 1, with creation and change times that have seconds.
        const sqlite3_int64 master =
            plain.insert("Event",
                         {{"StartDateTime", "2024-03-04 09:00:00"}, {"EndDateTime", "2024-03-04 10:00:00"},
                          {"Created", "2024-03-01 08:15:42"}, {"Modified", "2024-03-02 23:59:59"}},
                         {{"RecurrenceState", 1}});
        // The pattern needs the master's number, and the master needs the pattern's, so the master
        // is linked by an UPDATE after both rows exist.
        const sqlite3_int64 pattern = plain.insert(
            "RecurrencePattern", {{"PatternStartDateTime", "2024-03-04 00:00:00"}, {"StartDateTime", "1899-12-30 09:00:00"}},
            {{"RecurrenceTypeID", 1}, {"OccurrenceInterval", 1}, {"Duration", 60}, {"UseEnd", 2}, {"MasterEventID", master}});
        ASSERT_TRUE(plain.exec("UPDATE Event SET RecurrencePatternID = " + std::to_string(pattern) + " WHERE EventID = " +
                               std::to_string(master)));
    }
    SqlCalendarStore store(connection);
    const StoreResult r = store.open();
    ASSERT_TRUE(r.ok) << r.error;
    // An empty note means nothing was left out, so both hand-written rows were read.
    ASSERT_TRUE(r.note.empty()) << r.note;
    // The daily series starts on 4 March, so the range from 6 to 7 March holds one occurrence.
    const std::vector<CalendarEvent> shown = store.events(at(2024, 3, 6), at(2024, 3, 7));
    ASSERT_EQ(shown.size(), 1u);
    CalendarEvent occurrence = shown[0];
    ASSERT_EQ(occurrence.state, RecurrenceState::Occurrence);
    occurrence.subject = "this one later";
    occurrence.start += 60;
    occurrence.end += 60;
    // The change time is set to the minute; it is written with ":00" seconds.
    occurrence.modified = at(2024, 5, 6, 7, 8);
    ASSERT_TRUE(store.changeEvent(occurrence).ok);

    Plain plain(dir.file("tesmar.db"));
    // The row is found by state 3; changing the occurrence makes the only exception row.
    const Plain::Cells exception = plain.row("Event", "RecurrenceState", 3);
    ASSERT_EQ(exception.at("Subject"), (Plain::Cell{SQLITE_TEXT, "this one later"}));
    // The master's seconds survive into the new row, although the event itself holds its created
    // time to the minute, as the next test's check of created shows.
    EXPECT_EQ(exception.at("Created"), (Plain::Cell{SQLITE_TEXT, "2024-03-01 08:15:42"}));
    EXPECT_EQ(exception.at("Modified"), (Plain::Cell{SQLITE_TEXT, "2024-05-06 07:08:00"}));
}

TEST(SqlCalendarStore, AChangeWritesWhatChangedAndLeavesTheOtherColumnsByteForByte)
{
    TempDir dir;
    const std::string connection = database_store_connection(dir.path());
    {
        SqlCalendarStore store(connection);
        ASSERT_TRUE(store.create().ok);
    }
    const std::vector<StoredField>& fields = foreign_event_fields();
    sqlite3_int64 id = 0;
    {
        Plain plain(dir.file("tesmar.db"));
        auto texts = texts_of(fields);
        texts.emplace_back("StartDateTime", "2024-03-05 09:30:00");
        texts.emplace_back("EndDateTime", "2024-03-05 10:00:00");
        // A nonzero IsMeeting of 5 reads as a meeting, and the row must still hold 5 after the
        // changes below.
        id = plain.insert("Event", texts, {{"IsMeeting", 5}, {"ImportanceLevel", 1}});
    }
    SqlCalendarStore store(connection);
    const StoreResult r = store.open();
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(r.note.empty()) << r.note;
    ASSERT_EQ(store.storedEvents().size(), 1u);
    CalendarEvent e = store.storedEvents()[0].event;
    // Non-UTF-8 text is held in the event as the same bytes, not converted.
    EXPECT_EQ(e.subject, fields[0].bytes);
    EXPECT_EQ(e.location, fields[1].bytes);
    EXPECT_EQ(e.body, fields[3].bytes);
    // The XML declares its encoding, and the parsed property value comes back as UTF-8.
    EXPECT_EQ(e.properties, (std::vector<CustomProperty>{{"colour", "bl\xc3\xa9", 8}}));
    // Read from the form with T and no seconds, to the minute.
    EXPECT_EQ(e.created, at(2024, 3, 1, 8, 15));
    EXPECT_TRUE(e.meeting);

    // Moved a day and an hour later: only the two times are written.
    Plain plain(dir.file("tesmar.db"));
    // The row as it was before the change; each later reading is compared with the one before it.
    const Plain::Cells before = plain.row("Event", "EventID", id);
    e.start = at(2024, 3, 6, 10, 30);
    e.end = at(2024, 3, 6, 11);
    ASSERT_TRUE(store.changeEvent(e).ok);
    const Plain::Cells moved = plain.row("Event", "EventID", id);
    expect_fields_kept(moved, fields, "moved");
    // Only the two times are written. Every foreign column, including Created and Modified in
    // their other forms, keeps its bytes and type.
    EXPECT_EQ(changed_columns(before, moved), (std::set<std::string>{"StartDateTime", "EndDateTime"}));
    EXPECT_EQ(moved.at("StartDateTime"), (Plain::Cell{SQLITE_TEXT, "2024-03-06 10:30:00"}));
    EXPECT_EQ(moved.at("EndDateTime"), (Plain::Cell{SQLITE_TEXT, "2024-03-06 11:00:00"}));
    // Still the integer 5; a meeting flag that did not change is not written back as another
    // value.
    EXPECT_EQ(moved.at("IsMeeting"), (Plain::Cell{SQLITE_INTEGER, "5"}));

    // A field the user changes is written as its new UTF-8 text, the others still as they were.
    e.subject = "Caf\xc3\xa9 in Z\xc3\xbcrich";
    // Adding a property rewrites the whole properties text in the store's own form, with double
    // quotes and the old value now in UTF-8.
    e.properties.push_back({"size", "large", 8});
    ASSERT_TRUE(store.changeEvent(e).ok);
    const Plain::Cells renamed = plain.row("Event", "EventID", id);
    EXPECT_EQ(changed_columns(moved, renamed), (std::set<std::string>{"Subject", "CustomPropertiesXMLData"}));
    EXPECT_EQ(renamed.at("Subject"), (Plain::Cell{SQLITE_TEXT, "Caf\xc3\xa9 in Z\xc3\xbcrich"}));
    EXPECT_EQ(renamed.at("CustomPropertiesXMLData").type, SQLITE_TEXT);
    EXPECT_NE(renamed.at("CustomPropertiesXMLData").bytes.find("Value=\"bl\xc3\xa9\""), std::string::npos);
    // The two spans skip Subject and CustomPropertiesXMLData, the only columns that were
    // rewritten.
    expect_fields_kept(renamed, {fields.begin() + 1, fields.begin() + 4}, "renamed");
    expect_fields_kept(renamed, {fields.begin() + 5, fields.end()}, "renamed");
    store.close();

    // Read again, the event is what the store held.
    SqlCalendarStore again(connection);
    ASSERT_TRUE(again.open().ok);
    ASSERT_EQ(again.storedEvents().size(), 1u);
    // The reopened store holds exactly the event as changed, including the fields still in their
    // non-UTF-8 bytes.
    EXPECT_EQ(again.storedEvents()[0].event, e);
}

// The same for a series: its master, its pattern and an exception, each changed on its own.
TEST(SqlCalendarStore, ASeriesChangeLeavesTheColumnsItDidNotChangeByteForByte)
{
    TempDir dir;
    const std::string connection = database_store_connection(dir.path());
    {
        SqlCalendarStore store(connection);
        ASSERT_TRUE(store.create().ok);
    }
    const std::vector<StoredField>& fields = foreign_event_fields();
    const std::vector<StoredField> patternFields = {
        {"CustomPropertiesXMLData",
         "<?xml version='1.0' encoding='ISO-8859-1'?><Calendar CompactMode='1'><CustomProperties>"
         "<CustomProperty Name='origin' Value='K\xf6ln' VariantType='8'/></CustomProperties></Calendar>"},
        {"PatternEndDateTime", "2024-12-31"},   // read only for a pattern that ends by date
    };
    sqlite3_int64 master = 0, pattern = 0, exception = 0;
    {
        Plain plain(dir.file("tesmar.db"));
        auto texts = texts_of(fields);
        texts.emplace_back("StartDateTime", "2024-03-04 09:00:00");
        texts.emplace_back("EndDateTime", "2024-03-04 10:00:00");
        master = plain.insert("Event", texts, {{"RecurrenceState", 1}});
        auto patternTexts = texts_of(patternFields);
        patternTexts.emplace_back("PatternStartDateTime", "2024-03-04 00:00:00");
        patternTexts.emplace_back("StartDateTime", "1899-12-30 09:00:00");
        // A daily pattern with a day of the month, which only a monthly one reads.
        pattern = plain.insert("RecurrencePattern", patternTexts,
                               {{"RecurrenceTypeID", 1}, {"OccurrenceInterval", 1}, {"DayOfMonth", 17}, {"Duration", 60},
                                {"MasterEventID", master}});
        auto exceptionTexts = texts_of(fields);
        exceptionTexts[0].second = "Ausnahme \xfc";
        exceptionTexts.emplace_back("StartDateTime", "2024-03-05 11:00:00");
        exceptionTexts.emplace_back("EndDateTime", "2024-03-05 12:00:00");
        // The original times tie the exception to the 5 March occurrence; it is shown two hours
        // later.
        exceptionTexts.emplace_back("RExceptionStartTimeOrig", "2024-03-05 09:00:00");
        exceptionTexts.emplace_back("RExceptionEndTimeOrig", "2024-03-05 10:00:00");
        exception = plain.insert("Event", exceptionTexts, {{"RecurrenceState", 3}, {"RecurrencePatternID", pattern}});
        // As in the previous test, the master is linked to the pattern only once both numbers
        // exist.
        ASSERT_TRUE(plain.exec("UPDATE Event SET RecurrencePatternID = " + std::to_string(pattern) + " WHERE EventID = " +
                               std::to_string(master)));
    }
    SqlCalendarStore store(connection);
    const StoreResult r = store.open();
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(r.note.empty()) << r.note;
    ASSERT_EQ(store.storedEvents().size(), 1u);
    StoredEvent series = store.storedEvents()[0];
    ASSERT_TRUE(series.pattern);
    ASSERT_EQ(series.pattern->exceptions.size(), 1u);
    EXPECT_EQ(series.pattern->properties, (std::vector<CustomProperty>{{"origin", "K\xc3\xb6ln", 8}}));
    // The exception's own subject stays as its raw bytes, apart from the master's.
    EXPECT_EQ(series.pattern->exceptions[0].subject, "Ausnahme \xfc");

    Plain plain(dir.file("tesmar.db"));
    // Each call reads the three rows afresh, always in the order master, pattern, exception.
    const auto rows = [&] {
        return std::array<Plain::Cells, 3>{plain.row("Event", "EventID", master),
                                           plain.row("RecurrencePattern", "RecurrencePatternID", pattern),
                                           plain.row("Event", "EventID", exception)};
    };
    const auto first = rows();

    // The exception moved half an hour: its two times are written, nothing else.
    CalendarEvent ex = series.pattern->exceptions[0];
    ex.start += 30;
    ex.end += 30;
    ASSERT_TRUE(store.changeEvent(ex).ok);
    const auto exceptionMoved = rows();
    EXPECT_EQ(changed_columns(first[0], exceptionMoved[0]), std::set<std::string>{});
    EXPECT_EQ(changed_columns(first[1], exceptionMoved[1]), std::set<std::string>{});
    EXPECT_EQ(changed_columns(first[2], exceptionMoved[2]), (std::set<std::string>{"StartDateTime", "EndDateTime"}));
    EXPECT_EQ(exceptionMoved[2].at("StartDateTime"), (Plain::Cell{SQLITE_TEXT, "2024-03-05 11:30:00"}));
    // From Location on, the fields are kept; the subject is checked on its own because the
    // exception's differs from the master's.
    expect_fields_kept(exceptionMoved[2], {fields.begin() + 1, fields.end()}, "exception moved");
    EXPECT_EQ(exceptionMoved[2].at("Subject"), (Plain::Cell{SQLITE_TEXT, "Ausnahme \xfc"}));

    // The series moved an hour later, its master and its pattern: their times are written.
    StoredEvent later = *store.storedEvent(series.event.id);
    later.event.start += 60;
    later.event.end += 60;
    // The pattern start time is in minutes of the day, so 09:00 plus 60 gives 10:00. Only the part
    // after the date, from index 11 on, is checked.
    later.pattern->startTime += 60;
    ASSERT_TRUE(store.changeSeries(later).ok);
    const auto seriesMoved = rows();
    EXPECT_EQ(changed_columns(exceptionMoved[0], seriesMoved[0]), (std::set<std::string>{"StartDateTime", "EndDateTime"}));
    EXPECT_EQ(changed_columns(exceptionMoved[1], seriesMoved[1]), std::set<std::string>{"StartDateTime"});
    // The exception row is untouched when its series moves.
    EXPECT_EQ(changed_columns(exceptionMoved[2], seriesMoved[2]), std::set<std::string>{});
    EXPECT_EQ(seriesMoved[0].at("StartDateTime"), (Plain::Cell{SQLITE_TEXT, "2024-03-04 10:00:00"}));
    EXPECT_EQ(seriesMoved[1].at("StartDateTime").bytes.substr(11), "10:00:00");
    expect_fields_kept(seriesMoved[0], fields, "series moved");
    expect_fields_kept(seriesMoved[1], patternFields, "series moved");
    // The unread day of month stays 17, still an integer.
    EXPECT_EQ(seriesMoved[1].at("DayOfMonth"), (Plain::Cell{SQLITE_INTEGER, "17"}));

    // The exception renamed: its subject is written as the new text.
    ex = store.storedEvent(series.event.id)->pattern->exceptions[0];
    ex.subject = "Ausnahme \xc3\xbc";
    ASSERT_TRUE(store.changeEvent(ex).ok);
    const auto renamed = rows();
    EXPECT_EQ(changed_columns(seriesMoved[2], renamed[2]), std::set<std::string>{"Subject"});
    EXPECT_EQ(renamed[2].at("Subject"), (Plain::Cell{SQLITE_TEXT, "Ausnahme \xc3\xbc"}));
    EXPECT_EQ(changed_columns(seriesMoved[0], renamed[0]), std::set<std::string>{});
    EXPECT_EQ(changed_columns(seriesMoved[1], renamed[1]), std::set<std::string>{});

    // A copy taken before closing, for comparing with what a reopened store reads.
    const StoredEvent held = *store.storedEvent(series.event.id);
    store.close();
    SqlCalendarStore again(connection);
    ASSERT_TRUE(again.open().ok);
    ASSERT_EQ(again.storedEvents().size(), 1u);
    EXPECT_EQ(again.storedEvents()[0], held);
}

// Events that carry the same icon list share one reading of it, and a series' pattern with the
// same properties text keeps its own.
// Dismiss All writes the rows that dismissing each listed reminder in turn writes, column for
// column.
TEST(SqlCalendarStore, DismissAllWritesWhatDismissingEachInTurnWrites)
{
    TempDir oneByOne, together;
    // Each folder gets a database store from the factory, and the checks below compare the two
    // databases table by table.
    dismiss_both_ways([](const std::string& folder) { return std::make_unique<SqlCalendarStore>(database_store_connection(folder)); },
                      oneByOne.path(), together.path());
    Plain first(oneByOne.file("tesmar.db")), second(together.file("tesmar.db"));
    for (const auto& [table, key] : {std::pair{"Event", "EventID"}, std::pair{"RecurrencePattern", "RecurrencePatternID"}}) {
        // Each Peek is temporary and closes at the end of its statement. Both databases must hold
        // the same number of rows.
        const int rows = Peek(oneByOne.file("tesmar.db")).value(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt();
        EXPECT_EQ(Peek(together.file("tesmar.db")).value(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), rows);
        const int last = Peek(oneByOne.file("tesmar.db")).value(QStringLiteral("SELECT max(%1) FROM %2").arg(QLatin1String(key), QLatin1String(table))).toInt();
        // Requires rows to exist, so that the loop below is not empty.
        ASSERT_GT(last, 0) << table;
        // Every key from 1 to the largest is compared cell by cell; a missing key gives an empty
        // map on both sides.
        for (int id = 1; id <= last; ++id)
            EXPECT_EQ(second.row(table, key, id), first.row(table, key, id)) << table << " " << id;
    }
}

TEST(SqlCalendarStore, RepeatedPropertiesAreReadForEachRow)
{
    TempDir dir;
    const std::string connection = database_store_connection(dir.path());
    std::vector<StoredEvent> added;
    {
        SqlCalendarStore store(connection);
        ASSERT_TRUE(store.create().ok);
        for (int i = 0; i < 3; ++i) {
            StoredEvent e;
            e.event = event_at(at(2024, 1, 1 + i, 9), at(2024, 1, 1 + i, 10), "reminded " + std::to_string(i));
            e.event.customIcons = {ReminderGlyph, MeetingGlyph};
            e.event.properties = {{"colour", "blue", 8}};
            // Only the second event is a series, every two days, and its pattern holds the same
            // properties text as the events.
            if (i == 1) {
                e.pattern = RecurrencePattern::daily(2);
                e.pattern->patternStart = day_of(e.event.start);
                e.pattern->startTime = 9 * 60;
                e.pattern->durationMinutes = 60;
                e.pattern->properties = {{"colour", "blue", 8}};
            }
            ASSERT_TRUE(store.addEvent(e).ok);
            added.push_back(e);
        }
        // An event with no icons and no properties, whose empty lists must come back empty.
        StoredEvent plain;
        plain.event = event_at(at(2024, 1, 9, 9), at(2024, 1, 9, 10), "plain");
        ASSERT_TRUE(store.addEvent(plain).ok);
        added.push_back(plain);
    }
    SqlCalendarStore store(connection);
    ASSERT_TRUE(store.open().ok);
    const std::vector<StoredEvent> read = store.storedEvents();
    ASSERT_EQ(read.size(), added.size());
    // Compared by index, so the read order must also match the order of adding.
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].event.customIcons, added[i].event.customIcons) << i;
        EXPECT_EQ(read[i].event.properties, added[i].event.properties) << i;
        EXPECT_EQ(read[i].pattern.has_value(), added[i].pattern.has_value()) << i;
        if (read[i].pattern) {
            EXPECT_EQ(read[i].pattern->properties, added[i].pattern->properties);
        }
    }
}

// Schedules another program stored, with what this program does not read: a start and an exit
// leave their rows byte for byte; a change of the schedules writes the rows it changed and no
// other.
TEST(SqlCalendarStore, ScheduleRowsAreWrittenOnlyWhenTheScheduleChanges)
{
    TempDir dir;
    const std::string connection = database_store_connection(dir.path());
    {
        SqlCalendarStore store(connection);
        ASSERT_TRUE(store.create().ok);
    }
    const std::string room = "Salle \xe9t\xe9 \xff";   // Latin-1 and 0xff
    const std::string office = "B\xfcro";
    {
        Plain plain(dir.file("tesmar.db"));
        // The schedule numbers are set by hand; the change times use the form with T and the
        // date-only form.
        plain.insert("Schedules",
                     {{"Name", room},
                      {"CustomPropertiesXMLData", "<Calendar><CustomProperties><CustomProperty Name='floor' Value='2' "
                                                  "VariantType='3'/></CustomProperties></Calendar>"},
                      {"Modified", "2023-11-05T14:03:59"}},
                     {{"ScheduleID", 3}});
        plain.insert("Schedules", {{"Name", office}, {"Modified", "2022-01-31"}}, {{"ScheduleID", 7}});
    }
    Plain plain(dir.file("tesmar.db"));
    const Plain::Cells roomRow = plain.row("Schedules", "ScheduleID", 3);
    const Plain::Cells officeRow = plain.row("Schedules", "ScheduleID", 7);
    // The names are read as their raw bytes, with the hand-set numbers.
    const std::vector<Schedule> stored = {{3, room}, {7, office}};

    // A start and an exit, with no change.
    {
        // A start on the existing database with no messages; the flush and save with nothing
        // changed, then the end of the block, stand for a run and an exit.
        StoreChoice start = choose_calendar_store(dir.path(), calsql::make_database_store);
        ASSERT_EQ(start.store->kind(), DatabaseStoreKind);
        EXPECT_TRUE(start.messages.empty());
        EXPECT_EQ(start.store->schedules(), stored);
        ASSERT_TRUE(start.store->flush().ok);
        ASSERT_TRUE(start.store->save().ok);
    }
    // Neither row changed by a single byte.
    EXPECT_EQ(plain.row("Schedules", "ScheduleID", 3), roomRow);
    EXPECT_EQ(plain.row("Schedules", "ScheduleID", 7), officeRow);

    // One renamed, one added: the renamed row gets its new name and time of change and keeps its
    // properties; the other stays as it was.
    SqlCalendarStore store(connection);
    ASSERT_TRUE(store.open().ok);
    std::vector<Schedule> changed = stored;
    changed[1].name = "Office";
    changed.push_back({9, "Lab"});
    store.setSchedules(changed);
    ASSERT_TRUE(store.flush().ok);
    EXPECT_EQ(plain.row("Schedules", "ScheduleID", 3), roomRow);
    const Plain::Cells renamed = plain.row("Schedules", "ScheduleID", 7);
    // Only the name and the change time are written for the renamed schedule.
    EXPECT_EQ(changed_columns(officeRow, renamed), (std::set<std::string>{"Name", "Modified"}));
    EXPECT_EQ(renamed.at("Name"), (Plain::Cell{SQLITE_TEXT, "Office"}));
    EXPECT_EQ(plain.row("Schedules", "ScheduleID", 9).at("Name"), (Plain::Cell{SQLITE_TEXT, "Lab"}));
    EXPECT_EQ(store.optionsRows(), 1);   // the exit's: the options did not change since

    // One removed: its row goes, and only its row.
    changed.erase(changed.begin() + 1);
    // Removes the renamed schedule, number 7; the save writes the removal.
    store.setSchedules(changed);
    ASSERT_TRUE(store.save().ok);
    // The lookup returns an empty map, so the row is gone.
    EXPECT_TRUE(plain.row("Schedules", "ScheduleID", 7).empty());
    EXPECT_EQ(plain.row("Schedules", "ScheduleID", 3), roomRow);
    store.close();
    SqlCalendarStore again(connection);
    ASSERT_TRUE(again.open().ok);
    EXPECT_EQ(again.schedules(), changed);
}

TEST(CalendarStoreChoice, TheTableOfStartingPoints)
{
    // Nothing in the folder: a new database, and no XML file.
    {
        TempDir dir;
        StoreChoice c = choose_calendar_store(dir.path(), calsql::make_database_store);
        EXPECT_EQ(c.store->kind(), DatabaseStoreKind);
        // created tells that the store was made new rather than found.
        EXPECT_TRUE(c.created);
        EXPECT_TRUE(c.messages.empty());
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"tesmar.db"});
    }
    // An XML file alone is used, and no database is made beside it.
    {
        TempDir dir;
        {
            XmlCalendarStore xml(xml_store_connection(dir.path()));
            ASSERT_TRUE(xml.create().ok);
            StoredEvent e;
            e.event = event_at(at(2024, 1, 1, 9), at(2024, 1, 1, 10), "from xml");
            ASSERT_TRUE(xml.addEvent(e).ok);
            ASSERT_TRUE(xml.save().ok);
        }
        StoreChoice c = choose_calendar_store(dir.path(), calsql::make_database_store);
        // The XML store reports itself as MemoryStoreKind.
        EXPECT_EQ(c.store->kind(), MemoryStoreKind);
        EXPECT_FALSE(c.created);
        ASSERT_EQ(c.store->storedEvents().size(), 1u);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"tesmar.xtp_cal"});
    }
    // A database file that is not one: set aside, the XML store made, the user told.
    {
        TempDir dir;
        // 4096 bytes that are not an SQLite database.
        ASSERT_TRUE(writeFileBytes(dir.file("tesmar.db"), std::string(4096, 'x')));
        StoreChoice c = choose_calendar_store(dir.path(), calsql::make_database_store);
        EXPECT_EQ(c.store->kind(), MemoryStoreKind);
        EXPECT_TRUE(c.created);
        EXPECT_FALSE(c.memoryOnly);
        ASSERT_EQ(c.messages.size(), 1u);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"tesmar.xtp_cal"});
        // The path is cut from the message: from the folder's .db path followed by .bad- up to the
        // next comma.
        const std::string kept = c.messages[0].substr(c.messages[0].find(dir.path() + "/tesmar.db.bad-"));
        const std::string keptPath = kept.substr(0, kept.find(','));
        EXPECT_EQ(readFileBytes(keptPath), std::string(4096, 'x')) << c.messages[0];
    }
    // Nowhere to write: the calendar in memory, with the text that says why.
    {
        TempDir dir;
        // A file stands where the folder should be, so nothing can be created inside it.
        ASSERT_TRUE(writeFileBytes(dir.file("conf"), "a file where the folder should be"));
        StoreChoice c = choose_calendar_store(dir.file("conf"), calsql::make_database_store);
        ASSERT_TRUE(c.store);
        EXPECT_TRUE(c.memoryOnly);
        EXPECT_TRUE(c.store->isOpen());
        ASSERT_EQ(c.messages.size(), 1u);
        // rfind with position 0 is a starts-with check: the message begins with the text of the
        // failed creation.
        EXPECT_EQ(c.messages[0].rfind(create_failure_text(DatabaseStoreKind, database_store_connection(dir.file("conf"))), 0), 0u)
            << c.messages[0];
        EXPECT_NE(c.messages[0].find("lost"), std::string::npos);
        StoredEvent e;
        e.event = event_at(at(2024, 1, 1, 9), at(2024, 1, 1, 10), "kept for this run");
        // The in-memory store takes the event, and its save reports success.
        EXPECT_TRUE(c.store->addEvent(e).ok);
        EXPECT_TRUE(c.store->save().ok);
    }
    // An old database of another kind beside ours is never touched.
    {
        TempDir dir;
        ASSERT_TRUE(writeFileBytes(dir.file("tesmar.mdb"), "Standard Jet DB"));
        StoreChoice c = choose_calendar_store(dir.path(), calsql::make_database_store);
        EXPECT_EQ(c.store->kind(), DatabaseStoreKind);
        c.store->save();
        // The store is destroyed before the folder is listed, so its file has been written and
        // closed.
        c.store.reset();
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"tesmar.db", "tesmar.mdb"}));
        EXPECT_EQ(readFileBytes(dir.file("tesmar.mdb")), "Standard Jet DB");
    }
}

// Both stores: a program killed with signal 9 right after adding an event has it stored.
TEST(CalendarStoreChoice, AKilledProgramLosesNothing)
{
    for (const bool xml : {false, true}) {
        TempDir dir;
        // In the XML case an XML file is made first, so the start uses it instead of making a
        // database; the table test shows that an XML file alone is used.
        if (xml) {
            XmlCalendarStore store(xml_store_connection(dir.path()));
            ASSERT_TRUE(store.create().ok);
        }
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout becomes the pipe's write end, and its copy of the read end is closed.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // The path of the writer program, set when the tests are built.
        const std::string program = CALENDAR_STORE_WRITER;
        const std::string subject = xml ? "xml event" : "database event";
        std::vector<std::string> args = {program, dir.path(), subject};
        std::vector<char*> argv;
        // data() gives the non-const pointers posix_spawn needs; args outlives the spawn.
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its write end, so the read loop sees end of file if the child exits
        // without a newline.
        close(out[1]);
        std::string said;
        char c = 0;
        // Reads one byte at a time up to the first newline, which the child prints once it has
        // added the event.
        while (said.find('\n') == std::string::npos && read(out[0], &c, 1) == 1)
            said += c;
        close(out[0]);
        EXPECT_EQ(said, xml ? "added 1\n" : "added 2\n");

        // The XML store writes within a second of the change; give it that second and a bit.
        const std::string file = dir.file(xml ? "tesmar.xtp_cal" : "tesmar.db");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Only the XML case waits: the file is polled every 50 ms, for up to five seconds, until
        // the subject appears in it. The database case is killed at once, since its changes are
        // written at once.
        while (xml && readFileBytes(file).find(subject) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // SIGKILL cannot be caught, so nothing more is written before the child dies.
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // WIFSIGNALED shows that the child died by the signal rather than exiting on its own.
        EXPECT_TRUE(WIFSIGNALED(status));

        // A new start reads the folder the killed child left, with no messages and one event
        // holding the subject.
        StoreChoice again = choose_calendar_store(dir.path(), calsql::make_database_store);
        EXPECT_TRUE(again.messages.empty());
        const auto events = again.store->storedEvents();
        ASSERT_EQ(events.size(), 1u) << (xml ? "xml" : "database");
        EXPECT_EQ(events[0].event.subject, subject);
    }
}
