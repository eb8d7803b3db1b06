// The database calendar store. Every value goes into a statement as a bound value; dates are
// kept as "YYYY-MM-DD HH:MM:SS" so the database's own date functions read them. Event, pattern
// and schedule rows go in and out through the connection's own SQLite handle, texts as their
// bytes: Qt SQL would bind a text as UTF-16 and so replace what is not UTF-8.
#include "SqlCalendarStore.h"

#include "CalendarFiles.h"
#include "CalendarValues.h"
#include "CalendarXml.h"

#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace calsql {

using namespace cal;

namespace {

// Custom icons are kept inside the properties XML under this name: properties_xml appends the
// entry when writing, and column_properties takes it out again when reading an event row.
constexpr const char* IconsProperty = "*xtp*CustomIcons";

// The four tables, with the key named "PK" on the first column. The text after "--" is each
// column's description.
const char* const TableDefinitions[][2] = {
    {"Event", R"(CREATE TABLE Event (
  EventID INTEGER CONSTRAINT PK PRIMARY KEY AUTOINCREMENT,
  StartDateTime DATETIME NULL,
  EndDateTime DATETIME NULL,
  RecurrenceState INTEGER NULL DEFAULT 0, -- normal - 0, master 1, exception 3
  IsAllDayEvent INTEGER NULL DEFAULT 0, -- all day event 1, 0 - otherwise
  Subject VARCHAR(255) NULL,
  Location VARCHAR(255) NULL,
  RemainderSoundFile VARCHAR(255) NULL,
  Body TEXT NULL,
  Created DATETIME NULL,
  Modified DATETIME NULL,
  BusyStatus INTEGER NULL DEFAULT 0,
  ImportanceLevel INTEGER NULL DEFAULT 0,
  LabelID INTEGER NULL DEFAULT 0,
  RecurrencePatternID INTEGER NULL DEFAULT 0,
  ScheduleID INTEGER NULL DEFAULT 0,
  ISRecurrenceExceptionDeleted INTEGER NULL DEFAULT 0,
  RExceptionStartTimeOrig DATETIME NULL,
  RExceptionEndTimeOrig DATETIME NULL,
  IsMeeting INTEGER NULL DEFAULT 0,
  IsPrivate INTEGER NULL DEFAULT 0,
  IsReminder INTEGER NULL DEFAULT 0,
  ReminderMinutesBeforeStart INTEGER NULL DEFAULT 0,
  CustomPropertiesXMLData TEXT NOT NULL DEFAULT ''
))"},
    {"RecurrencePattern", R"(CREATE TABLE RecurrencePattern (
  RecurrencePatternID INTEGER CONSTRAINT PK PRIMARY KEY AUTOINCREMENT,
  PatternStartDateTime DATETIME NULL,
  PatternEndDateTime DATETIME NULL,
  StartDateTime DATETIME NULL,
  Duration INTEGER NULL DEFAULT 0,
  EndAfterOccurrence INTEGER NULL DEFAULT 0,
  UseEnd INTEGER NULL DEFAULT 0,
  RecurrenceTypeID INTEGER NULL DEFAULT 0, -- XTPCalendarEventRecurrenceType
  OccurrenceInterval INTEGER NULL DEFAULT 0, -- occurs evere Nth (day, week, month)
  DayOfWeekMask INTEGER NULL DEFAULT 0, -- stores weeks day (for  weeks, month) in packed form
  DayOfMonth INTEGER NULL DEFAULT 0, -- day of month number (for monthly, yearly)
  MonthOfYear INTEGER NULL DEFAULT 0, -- for yearly: (month number mapped to month name)
  IsEveryWeekDay INTEGER NULL DEFAULT 0, -- For daily: is occured each weekday
  DayOccurrenceTypeID INTEGER NULL DEFAULT 0, -- Day occurrence:  first, second, third, fourth or last occurrence of day  ( WhichDay)
  DayMask INTEGER NULL DEFAULT 0,
  MasterEventID INTEGER NULL DEFAULT 0, -- EventID of master event
  CustomPropertiesXMLData TEXT NOT NULL DEFAULT ''
))"},
    {"Schedules", R"(CREATE TABLE Schedules (
  ScheduleID INTEGER CONSTRAINT PK PRIMARY KEY AUTOINCREMENT,
  Name VARCHAR(255) NULL,
  CustomPropertiesXMLData TEXT NULL,
  Modified DATETIME NULL
))"},
    {"Options", R"(CREATE TABLE Options (
  OptionsID INTEGER CONSTRAINT PK PRIMARY KEY AUTOINCREMENT,
  SaveDateTime DATETIME NULL,
  XMLData TEXT NOT NULL DEFAULT ''
))"},
};

// Indexes on the columns the queries look up: a series' exceptions, and one day's events by
// their start. An index changes no stored value.
const char* const IndexDefinitions[] = {
    "CREATE INDEX IF NOT EXISTS EventByPattern ON Event (RecurrencePatternID, RecurrenceState)",
    "CREATE INDEX IF NOT EXISTS EventByStart ON Event (StartDateTime)",
};

// Must stay in the order in which event_values pushes its values. The text serves as the INSERT
// column list, follows EventID in the load's SELECT, and is split into the names update_row sets.
constexpr const char* EventColumns =
    "StartDateTime, EndDateTime, RecurrenceState, IsAllDayEvent, Subject, Location, RemainderSoundFile, Body, "
    "Created, Modified, BusyStatus, ImportanceLevel, LabelID, RecurrencePatternID, ScheduleID, "
    "ISRecurrenceExceptionDeleted, RExceptionStartTimeOrig, RExceptionEndTimeOrig, IsMeeting, IsPrivate, IsReminder, "
    "ReminderMinutesBeforeStart, CustomPropertiesXMLData";
// Used only to reserve room in event_values; it matches the 23 names above.
constexpr int EventColumnCount = 23;

// Same order as pattern_values pushes, and used in the same three ways as EventColumns.
constexpr const char* PatternColumns =
    "PatternStartDateTime, PatternEndDateTime, StartDateTime, Duration, EndAfterOccurrence, UseEnd, RecurrenceTypeID, "
    "OccurrenceInterval, DayOfWeekMask, DayOfMonth, MonthOfYear, IsEveryWeekDay, DayOccurrenceTypeID, DayMask, "
    "MasterEventID, CustomPropertiesXMLData";
constexpr int PatternColumnCount = 16;

// The columns each table of the calendar has, by which a database is known as this calendar's.
const char* const TableColumns[][2] = {
    {"Event", "EventID"},
    {"RecurrencePattern", "RecurrencePatternID"},
    {"Schedules", "ScheduleID, Name, CustomPropertiesXMLData, Modified"},
    {"Options", "OptionsID, SaveDateTime, XMLData"},
};

// The full column list recognise requires of a table: its entry in TableColumns and, for Event and
// RecurrencePattern, also every data column. An Event table thus needs EventID and the 23 names of
// EventColumns.
QStringList table_columns(const char* table)
{
    const QString name = QString::fromLatin1(table);
    QString columns;
    for (const auto& [t, c] : TableColumns)
        if (name == QLatin1String(t))
            columns = QString::fromLatin1(c);
    if (name == QLatin1String("Event"))
        columns += QStringLiteral(", ") + QString::fromLatin1(EventColumns);
    if (name == QLatin1String("RecurrencePattern"))
        columns += QStringLiteral(", ") + QString::fromLatin1(PatternColumns);
    // Splitting on ", " relies on every list joining its names exactly that way.
    return columns.split(QStringLiteral(", "));
}

std::string time_text(const Timestamp& t)
{
    // Writes the form read_db_time reads directly: zero-padded "YYYY-MM-DD HH:MM:SS", 19
    // characters, with the hours and minutes taken from the minute of the day.
    const Date d = date_from_day(day_of(t.minute));
    const int m = minute_of_day(t.minute);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, m / 60, m % 60, t.second % 100);
    return text;
}

QVariant db_time(Minutes t) { return QString::fromStdString(time_text(t)); }

// The local time now, for the time of a save and of a schedule's change.
std::string now_text()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

// A day alone, "YYYY-MM-DD": compared as text it sorts before every time of that day, however
// the time is written.
QVariant db_day(Day day)
{
    const Date d = date_from_day(day);
    return QString::asprintf("%04d-%02d-%02d", d.year, d.month, d.day);
}

// Two digits at `p`, or -1.
int two_digits(const char* p)
{
    return (p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9') ? (p[0] - '0') * 10 + (p[1] - '0') : -1;
}

bool valid_time(int y, int mo, int d, int h, int mi, int s)
{
    // Years 100 to 9999 are accepted; the day is checked against its month's length, so a 30th of
    // February is refused, and seconds go up to 59.
    return y >= 100 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= days_in_month(y, mo) && h >= 0 && h <= 23 &&
           mi >= 0 && mi <= 59 && s >= 0 && s <= 59;
}

// Reads "YYYY-MM-DD[ HH:MM[:SS]]"; false for anything out of range. The form this store writes
// is read directly; any other goes through the general reading.
bool read_db_time(std::string_view text, Timestamp& out)
{
    // The exact 19-character layout this store writes is read by fixed positions. A non-digit in
    // any field falls through to the general reading instead of refusing; out-of-range values
    // refuse at once.
    if (text.size() == 19 && text[4] == '-' && text[7] == '-' && text[10] == ' ' && text[13] == ':' && text[16] == ':') {
        const char* p = text.data();
        const int hi = two_digits(p), lo = two_digits(p + 2);
        const int mo = two_digits(p + 5), d = two_digits(p + 8), h = two_digits(p + 11), mi = two_digits(p + 14),
                  s = two_digits(p + 17);
        if (hi >= 0 && lo >= 0 && mo >= 0 && d >= 0 && h >= 0 && mi >= 0 && s >= 0) {
            // The year comes from two two-digit halves: "12" and "34" make 1234.
            const int y = hi * 100 + lo;
            if (!valid_time(y, mo, d, h, mi, s))
                return false;
            out = Timestamp(at(y, mo, d, h, mi), s);
            return true;
        }
    }
    const std::string copy(text);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    // The date, then one or more spaces or a "T", then the time. A count of 3 is a date alone, 5 a
    // time without seconds (seconds 0) and 6 a full time. A count of 7 means something follows the
    // seconds, and 4 is a time without minutes; both are refused.
    const int n = std::sscanf(copy.c_str(), "%4d-%2d-%2d%*[ T]%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (!(n == 3 || n == 5 || n == 6) || !valid_time(y, mo, d, h, mi, s))
        return false;
    out = Timestamp(at(y, mo, d, h, mi), s);
    return true;
}

QString text_of(const std::string& s) { return QString::fromStdString(s); }
std::string std_of(const QVariant& v) { return v.toString().toStdString(); }

// Ids are joined by commas without spaces; an empty list gives an empty text, which properties_xml
// never writes.
std::string icons_text(const std::vector<int>& icons)
{
    std::string out;
    for (int id : icons) {
        if (!out.empty())
            out += ',';
        out += std::to_string(id);
    }
    return out;
}

bool parse_icons(const std::string& text, std::vector<int>& out)
{
    out.clear();
    std::size_t pos = 0;
    // The loop runs while pos is at most the size, so the piece after the last comma is read too,
    // or the whole text when there is no comma. Each piece must pass parse_stored_int, or the
    // whole list fails.
    while (pos <= text.size()) {
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        int id = 0;
        if (!parse_stored_int(std::string_view(text).substr(pos, comma - pos), id))
            return false;
        out.push_back(id);
        pos = comma + 1;
    }
    return true;
}

std::string properties_xml(const std::vector<CustomProperty>& properties, const std::vector<int>* icons)
{
    // With no icon list, or an empty one, the properties are written alone; pattern rows always
    // pass none.
    if (!icons || icons->empty())
        return encode_custom_properties_xml(properties);
    // The icon entry is added to a copy, so the caller's properties never show it.
    std::vector<CustomProperty> all = properties;
    all.push_back({IconsProperty, icons_text(*icons), 8});
    return encode_custom_properties_xml(all);
}

// A failed statement, named by what it was doing and the database's own words.
StoreResult sql_failure(const QString& what, const QSqlError& error)
{
    return StoreResult::fail(what.toStdString() + ": " + error.text().toStdString());
}

StoreResult run(QSqlQuery& q, const char* what)
{
    if (!q.exec())
        return sql_failure(QString::fromLatin1(what), q.lastError());
    return {};
}

// A pattern goes with every exception row it still has, read or not.
StoreResult remove_pattern(QSqlDatabase& db, std::uint32_t patternId)
{
    // Both deletes go by column values, so exception rows the load left out go too; the master's
    // own row is left to the caller to remove or rewrite.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM RecurrencePattern WHERE RecurrencePatternID = ?"));
    q.addBindValue(static_cast<qint64>(patternId));
    if (StoreResult r = run(q, "removing a recurrence pattern"); !r)
        return r;
    QSqlQuery e(db);
    // Only the pattern's exception rows (state 3) are removed, never a master that names the
    // pattern.
    e.prepare(QStringLiteral("DELETE FROM Event WHERE RecurrencePatternID = ? AND RecurrenceState = 3"));
    e.addBindValue(static_cast<qint64>(patternId));
    return run(e, "removing the exceptions of a series");
}

// One column's value as it is written: NULL, a whole number, or text bound as its bytes, so that
// a text the load read (UTF-8 or not) goes back as the same bytes, and stays of type text.
struct Value {
    enum class Kind { Null, Integer, Text };
    Kind kind = Kind::Null;
    // The integer means something only for Integer, and the text only for Text. Comparison covers
    // every field, and update_row uses it to find the columns a change touched.
    sqlite3_int64 integer = 0;
    std::string text;
    bool operator==(const Value&) const = default;
};
using Values = std::vector<Value>;

Value number(sqlite3_int64 n) { return {Value::Kind::Integer, n, {}}; }
Value text_value(std::string t) { return {Value::Kind::Text, 0, std::move(t)}; }
Value time_value(const Timestamp& t) { return text_value(time_text(t)); }

// The columns of EventColumns, in its order.
Values event_values(const CalendarEvent& e, std::uint32_t patternId)
{
    // An exception's original times fill their columns; any other event writes NULL there.
    const bool exception = e.state == RecurrenceState::Exception;
    Values v;
    v.reserve(EventColumnCount);
    v.push_back(time_value(e.start));
    v.push_back(time_value(e.end));
    v.push_back(number(static_cast<int>(e.state)));
    v.push_back(number(e.allDay ? 1 : 0));
    v.push_back(text_value(e.subject));
    v.push_back(text_value(e.location));
    v.push_back(text_value(e.reminderSound));
    v.push_back(text_value(e.body));
    v.push_back(time_value(e.created));
    v.push_back(time_value(e.modified));
    v.push_back(number(e.busyStatus));
    v.push_back(number(e.importance));
    v.push_back(number(e.label));
    // The pattern number comes from the caller rather than the event, so addEvent can first write
    // 0 before the pattern row exists.
    v.push_back(number(patternId));
    v.push_back(number(e.scheduleId));
    v.push_back(number(e.exceptionDeleted ? 1 : 0));
    v.push_back(exception ? time_value(e.originalStart) : Value{});
    v.push_back(exception ? time_value(e.originalEnd) : Value{});
    v.push_back(number(e.meeting ? 1 : 0));
    v.push_back(number(e.isPrivate ? 1 : 0));
    v.push_back(number(e.reminder ? 1 : 0));
    v.push_back(number(e.reminderMinutes));
    // The custom icons travel in the properties column.
    v.push_back(text_value(properties_xml(e.properties, &e.customIcons)));
    return v;
}

// The columns of PatternColumns, in its order.
Values pattern_values(const RecurrencePattern& p, EventId masterId)
{
    // Columns the type does not use stay 0. The data fields map to columns by type, the inverse of
    // read_pattern_row: Weekly puts data1 in OccurrenceInterval and data2 in DayOfWeekMask.
    int interval = 0, weekMask = 0, dayOfMonth = 0, month = 0, everyWeekday = 0, which = 0, dayMask = 0;
    switch (p.type) {
    case RecurrenceType::Daily:
        everyWeekday = p.data1 ? 1 : 0;
        // A daily pattern on every weekday writes interval 0; otherwise data2 is the interval.
        interval = everyWeekday ? 0 : p.data2;
        break;
    case RecurrenceType::Weekly: interval = p.data1; weekMask = p.data2; break;
    case RecurrenceType::Monthly: interval = p.data1; dayOfMonth = p.data2; break;
    case RecurrenceType::MonthNth: interval = p.data1; which = p.data2; dayMask = p.data3; break;
    case RecurrenceType::Yearly: month = p.data1; dayOfMonth = p.data2; break;
    case RecurrenceType::YearNth: which = p.data1; dayMask = p.data2; month = p.data3; break;
    case RecurrenceType::None: break;
    }
    Values v;
    v.reserve(PatternColumnCount);
    v.push_back(time_value(start_of(p.patternStart)));
    // The end date is written only for an end by date; other end kinds leave NULL, which
    // read_pattern_row then never reads.
    v.push_back(p.endKind == EndKind::ByDate ? time_value(start_of(p.patternEnd)) : Value{});
    // Only the time of day matters here: it is written on time_only_day and read back as the
    // minute of the day.
    v.push_back(time_value(start_of(time_only_day()) + p.startTime));
    v.push_back(number(p.durationMinutes));
    v.push_back(number(p.occurrences));
    v.push_back(number(static_cast<int>(p.endKind)));
    v.push_back(number(static_cast<int>(p.type)));
    v.push_back(number(interval));
    v.push_back(number(weekMask));
    v.push_back(number(dayOfMonth));
    v.push_back(number(month));
    v.push_back(number(everyWeekday));
    v.push_back(number(which));
    v.push_back(number(dayMask));
    v.push_back(number(masterId));
    v.push_back(text_value(properties_xml(p.properties, nullptr)));
    return v;
}

std::vector<std::string> split_columns(const char* columns)
{
    std::vector<std::string> out;
    std::string_view rest(columns);
    while (!rest.empty()) {
        // Splits on ", " exactly: "A, B" gives "A" and "B". The last piece has no separator after
        // it, hence the clamps to the remaining size.
        const std::size_t comma = std::min(rest.find(", "), rest.size());
        out.emplace_back(rest.substr(0, comma));
        rest.remove_prefix(std::min(comma + 2, rest.size()));
    }
    return out;
}

// One statement on the connection's own SQLite handle, its values bound in turn.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : m_db(db)
    {
        // A prepare failure is kept in m_rc: every bind then does nothing, and run reports
        // SQLite's message.
        m_rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_statement, nullptr);
    }
    // sqlite3_finalize accepts the null statement that a failed prepare leaves.
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const Value& v)
    {
        if (m_rc != SQLITE_OK)
            return;
        // Parameters are numbered from 1 in the order bind is called, so values must be bound in
        // the order of their "?" marks.
        const int i = ++m_bound;
        switch (v.kind) {
        case Value::Kind::Null: m_rc = sqlite3_bind_null(m_statement, i); break;
        case Value::Kind::Integer: m_rc = sqlite3_bind_int64(m_statement, i, v.integer); break;
        case Value::Kind::Text:
            // SQLITE_TRANSIENT has SQLite copy the bytes at once, so the Value may be destroyed
            // before the statement runs; SQLITE_UTF8 binds the bytes unchanged as text.
            m_rc = sqlite3_bind_text64(m_statement, i, v.text.data(), v.text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
    }
    // Runs the statement; `row` says whether it gave a row.
    StoreResult run(const char* what, bool* row = nullptr)
    {
        if (m_rc == SQLITE_OK) {
            // One step only: a statement that yields rows reports just whether the first one
            // exists.
            const int rc = sqlite3_step(m_statement);
            if (row)
                *row = rc == SQLITE_ROW;
            if (rc == SQLITE_DONE || rc == SQLITE_ROW)
                return {};
            // The error code is kept, so a later run on this statement fails too.
            m_rc = rc;
        }
        return StoreResult::fail(std::string(what) + ": " + sqlite3_errmsg(m_db));
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    int m_rc = SQLITE_OK;
    int m_bound = 0;
};

// A new row of `table` with every column of `columns`; `id` comes back with its number.
StoreResult insert_row(sqlite3* db, const char* table, const char* columns, const Values& values, const char* what,
                       sqlite3_int64& id)
{
    // One "?" per value: three values give "VALUES (?, ?, ?)". `columns` must name as many
    // columns, in the same order.
    std::string sql = std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (";
    for (std::size_t i = 0; i < values.size(); ++i)
        sql += i ? ", ?" : "?";
    sql += ')';
    Statement s(db, sql);
    for (const Value& v : values)
        s.bind(v);
    StoreResult r = s.run(what);
    // The rowid of the row just inserted on this connection. For these tables' INTEGER PRIMARY KEY
    // that is the key itself, including a key the caller supplied.
    if (r)
        id = sqlite3_last_insert_rowid(db);
    return r;
}

// Writes over the row `id` of `table` the columns whose values in `now` differ from those in
// `before` (all of them without a `before`): a column the change left alone keeps what the row
// holds, whatever that is. `found` says whether the row is there.
StoreResult update_row(sqlite3* db, const char* table, const char* key, sqlite3_int64 id, const std::vector<std::string>& columns,
                       const Values& now, const Values* before, const char* what, bool& found)
{
    std::string sql = std::string("UPDATE ") + table + " SET ";
    std::vector<const Value*> changed;
    // With only the subject changed, for example, the statement becomes "UPDATE Event SET Subject
    // = ? WHERE EventID = ?".
    for (std::size_t i = 0; i < now.size(); ++i)
        if (!before || (*before)[i] != now[i]) {
            sql += (changed.empty() ? "" : ", ") + columns[i] + " = ?";
            changed.push_back(&now[i]);
        }
    // When nothing changed, the row is only looked up, so `found` still tells whether it exists.
    if (changed.empty())
        sql = std::string("SELECT 1 FROM ") + table;
    sql += std::string(" WHERE ") + key + " = ?";
    Statement s(db, sql);
    for (const Value* v : changed)
        s.bind(*v);
    // The key is bound last, after the changed values, matching its "?" at the end.
    s.bind(number(id));
    bool row = false;
    StoreResult r = s.run(what, &row);
    // For an update, the row counts as found when SQLite reports at least one changed row.
    found = r && (changed.empty() ? row : sqlite3_changes(db) > 0);
    return r;
}

const std::vector<std::string>& event_columns()
{
    // Built once on first use; the names line up with the values event_values gives.
    static const std::vector<std::string> columns = split_columns(EventColumns);
    return columns;
}

const std::vector<std::string>& pattern_columns()
{
    static const std::vector<std::string> columns = split_columns(PatternColumns);
    return columns;
}

// A row that cannot be taken; the reader names it and leaves it in the database.
struct RowRefusal {
    std::string why;
};

// The current row of a statement read straight from SQLite: text comes as the UTF-8 it is
// stored as, and each column is looked up by name once per statement rather than per value.
class Row {
public:
    explicit Row(sqlite3_stmt* statement) : m_statement(statement) {}
    int index(const char* column) const
    {
        // Names are matched by pointer, so each must stay valid and unchanged for the statement's
        // life; string literals are used throughout. A literal met at a new address is looked up
        // and cached again.
        for (const auto& [name, index] : m_indexes)
            if (name == column)
                return index;
        int index = -1;
        // Matching ignores case, as SQLite's column names do; a missing column is cached as -1.
        for (int i = 0; i < sqlite3_column_count(m_statement); ++i)
            if (sqlite3_stricmp(sqlite3_column_name(m_statement, i), column) == 0) {
                index = i;
                break;
            }
        m_indexes.emplace_back(column, index);
        return index;
    }
    int type(const char* column) const
    {
        const int i = index(column);
        // A column the statement lacks reads as NULL.
        return i < 0 ? SQLITE_NULL : sqlite3_column_type(m_statement, i);
    }
    bool isNull(const char* column) const { return type(column) == SQLITE_NULL; }
    std::string_view text(const char* column) const
    {
        const int i = index(column);
        if (i < 0)
            return {};
        // The UTF-8 bytes as stored, with their length from sqlite3_column_bytes. The view is
        // valid only until the statement steps again, so callers copy what they keep.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, i));
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, i))) : std::string_view();
    }
    std::string string(const char* column) const { return std::string(text(column)); }
    sqlite3_int64 integer(const char* column) const { return sqlite3_column_int64(m_statement, index(column)); }
    double real(const char* column) const { return sqlite3_column_double(m_statement, index(column)); }

private:
    sqlite3_stmt* m_statement;
    mutable std::vector<std::pair<const char*, int>> m_indexes;
};

// A whole number written as text, with blanks around it allowed.
bool parse_whole_number(std::string_view text, long long& out)
{
    // Blanks on either side and one leading "+" are allowed: " +42 " reads as 42, while "4.0"
    // fails because from_chars stops at the dot.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole remaining text must be consumed, and an empty text is no number.
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

int column_int(const Row& q, const char* column, int lo, int hi)
{
    long long n = 0;
    bool ok = true;
    switch (q.type(column)) {
    // NULL reads as 0 pulled into the range: 0 for a range from 0, 1 for a range from 1.
    case SQLITE_NULL: return std::max(lo, std::min(0, hi));
    case SQLITE_INTEGER: n = q.integer(column); break;
    case SQLITE_FLOAT: {
        const double d = q.real(column);
        // A float must be finite and below 9e18 in magnitude to round into a long long; 2.5 rounds
        // to 3.
        ok = std::isfinite(d) && std::fabs(d) < 9.0e18;
        n = ok ? std::llround(d) : 0;
        break;
    }
    // Text, and any other type, must be a whole number as parse_whole_number reads it.
    default: ok = parse_whole_number(q.text(column), n); break;
    }
    // A value out of range or unreadable refuses the whole row, naming the column and its text.
    if (!ok || n < lo || n > hi)
        throw RowRefusal{std::string(column) + " is out of range: " + q.string(column)};
    return static_cast<int>(n);
}

bool read_time(const Row& q, const char* column, Timestamp& out)
{
    return !q.isNull(column) && read_db_time(q.text(column), out);
}

// The views' times are whole minutes; the seconds a row holds stay in its column.
Minutes column_time(const Row& q, const char* column)
{
    Timestamp t;
    // A NULL or unreadable text refuses the whole row.
    if (!read_time(q, column, t))
        throw RowRefusal{std::string(column) + " is not a valid date: " + q.string(column)};
    return t.minute;
}

// What a properties text was last read as: rows of one calendar mostly carry the same few texts
// (an icon list, nothing), which are read once.
struct PropertiesMemo {
    std::string text;
    std::vector<CustomProperty> properties;
    std::vector<int> icons;
    // Set only by a read that asked for icons, whose stored properties lack the icon entry; see
    // the reuse check in column_properties.
    bool valid = false;
};

std::vector<CustomProperty> column_properties(const Row& q, std::vector<int>* icons, PropertiesMemo& memo)
{
    const std::string_view xml = q.text("CustomPropertiesXMLData");
    std::vector<CustomProperty> properties;
    // Most rows hold no properties: the text written for none is not parsed again.
    static const std::string none = encode_custom_properties_xml({});
    // An empty text also reads as no properties, and neither case touches the memo.
    if (xml.empty() || xml == none)
        return properties;
    // The memo's properties had any icon entry taken out. A read without icons (a pattern row) may
    // reuse them only when the memo held no icons; otherwise it would lose the entry it keeps as
    // an ordinary property.
    if (memo.valid && memo.text == xml && (icons || memo.icons.empty())) {
        if (icons)
            *icons = memo.icons;
        return memo.properties;
    }
    const DecodeResult r = decode_custom_properties_xml(xml, properties);
    // An unreadable text refuses the row instead of being read as empty.
    if (!r.ok)
        throw RowRefusal{"CustomPropertiesXMLData cannot be read: " + r.error};
    // A part not understood would be lost when the row is next written; the row stays as it is.
    if (!r.refused.empty())
        throw RowRefusal{"CustomPropertiesXMLData holds " + r.refused.front()};
    std::vector<int> read;
    if (icons) {
        // Only the first icon entry is taken out of the properties; a row without one gets an
        // empty icon list.
        for (auto it = properties.begin(); it != properties.end(); ++it)
            if (it->name == IconsProperty) {
                if (!parse_icons(it->value, read))
                    throw RowRefusal{"the custom icon list cannot be read: " + it->value};
                properties.erase(it);
                break;
            }
        *icons = read;
    }
    // The memo keeps the text and what it gave; a read without icons stores it as not valid.
    memo = {std::string(xml), properties, std::move(read), icons != nullptr};
    return properties;
}

// The connection's own SQLite handle: a load reads its rows through it, as the UTF-8 they are
// stored as, rather than through a copy of each value per column.
sqlite3* native_handle(const QSqlDatabase& db)
{
    // The driver's handle as a QVariant typed "sqlite3*"; anything else gives nullptr, which every
    // caller turns into a failure.
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

// Hands every row of `sql` to `take`; a failure names `what` with SQLite's own words.
template <typename Take>
StoreResult each_row(sqlite3* db, const std::string& sql, const char* what, Take&& take)
{
    sqlite3_stmt* statement = nullptr;
    // A failed prepare is reported with SQLite's message, taken before the statement is finalized.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        const std::string why = sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        return StoreResult::fail(std::string(what) + ": " + why);
    }
    // One Row serves every step, so each column's index is looked up once per statement.
    const Row row(statement);
    int rc = SQLITE_ROW;
    // `take` runs once per row; the loop ends on SQLITE_DONE or on an error code.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        take(row);
    // Any code but SQLITE_DONE fails the whole read with SQLite's message.
    const std::string why = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        return StoreResult::fail(std::string(what) + ": " + why);
    return {};
}

// The int range: column_int's bounds keep every value read within an int.
constexpr int MaxId = 0x7FFFFFFF;
constexpr int MinInt = -0x7FFFFFFF - 1;

CalendarEvent read_event_row(const Row& q, PropertiesMemo& memo)
{
    CalendarEvent e;
    // EventID must be 1 or more.
    e.id = static_cast<EventId>(column_int(q, "EventID", 1, MaxId));
    e.start = column_time(q, "StartDateTime");
    e.end = column_time(q, "EndDateTime");
    // A row that ends before its start is refused; equal times are kept.
    if (e.end < e.start)
        throw RowRefusal{"it ends before it starts"};
    const int state = column_int(q, "RecurrenceState", 0, 3);
    // Only 0, 1 and 3 are stored; state 2 is refused.
    if (state == 2)
        throw RowRefusal{"an occurrence is never stored"};
    e.state = static_cast<RecurrenceState>(state);
    // Any nonzero value counts as set, for this flag and for the others below.
    e.allDay = column_int(q, "IsAllDayEvent", MinInt, MaxId) != 0;
    e.subject = q.string("Subject");
    e.location = q.string("Location");
    e.reminderSound = q.string("RemainderSoundFile");
    e.body = q.string("Body");
    Timestamp t;
    // Unreadable creation and change times become an empty Timestamp instead of refusing the row.
    e.created = read_time(q, "Created", t) ? t : Timestamp();
    e.modified = read_time(q, "Modified", t) ? t : Timestamp();
    e.busyStatus = column_int(q, "BusyStatus", MinInt, MaxId);
    e.importance = column_int(q, "ImportanceLevel", MinInt, MaxId);
    e.label = column_int(q, "LabelID", MinInt, MaxId);
    e.patternId = static_cast<std::uint32_t>(column_int(q, "RecurrencePatternID", 0, MaxId));
    e.scheduleId = static_cast<std::uint32_t>(column_int(q, "ScheduleID", 0, MaxId));
    e.meeting = column_int(q, "IsMeeting", MinInt, MaxId) != 0;
    e.isPrivate = column_int(q, "IsPrivate", MinInt, MaxId) != 0;
    e.reminder = column_int(q, "IsReminder", MinInt, MaxId) != 0;
    e.reminderMinutes = column_int(q, "ReminderMinutesBeforeStart", MinInt, MaxId);
    // The exception columns are read only for exceptions; other rows keep their defaults, and
    // event_values writes NULL original times for them.
    if (e.state == RecurrenceState::Exception) {
        e.exceptionDeleted = column_int(q, "ISRecurrenceExceptionDeleted", MinInt, MaxId) != 0;
        e.originalStart = column_time(q, "RExceptionStartTimeOrig");
        e.originalEnd = column_time(q, "RExceptionEndTimeOrig");
    }
    // Icons are parsed out of the properties column into customIcons.
    e.properties = column_properties(q, &e.customIcons, memo);
    return e;
}

RecurrencePattern read_pattern_row(const Row& q, PropertiesMemo& memo)
{
    RecurrencePattern p;
    p.id = static_cast<std::uint32_t>(column_int(q, "RecurrencePatternID", 1, MaxId));
    p.patternStart = day_of(column_time(q, "PatternStartDateTime"));
    p.startTime = minute_of_day(column_time(q, "StartDateTime"));
    p.durationMinutes = column_int(q, "Duration", 0, MaxId);
    // UseEnd is limited to 0-2 before the cast to EndKind.
    p.endKind = static_cast<EndKind>(column_int(q, "UseEnd", 0, 2));
    // The end date is read only for an end by date, so a NULL there for other end kinds does not
    // refuse the row.
    if (p.endKind == EndKind::ByDate)
        p.patternEnd = day_of(column_time(q, "PatternEndDateTime"));
    p.occurrences = column_int(q, "EndAfterOccurrence", MinInt, MaxId);
    // Ending after a count needs at least one occurrence.
    if (p.endKind == EndKind::AfterCount && p.occurrences < 1)
        throw RowRefusal{"EndAfterOccurrence is out of range: " + std::to_string(p.occurrences)};
    const int type = column_int(q, "RecurrenceTypeID", 0, MaxId);
    // Types 1 to 6 only; 0 is refused.
    if (type < 1 || type > 6)
        throw RowRefusal{"RecurrenceTypeID is not a pattern type: " + std::to_string(type)};
    p.type = static_cast<RecurrenceType>(type);
    const int interval = column_int(q, "OccurrenceInterval", MinInt, MaxId);
    const int weekMask = column_int(q, "DayOfWeekMask", MinInt, MaxId);
    const int dayOfMonth = column_int(q, "DayOfMonth", MinInt, MaxId);
    const int month = column_int(q, "MonthOfYear", MinInt, MaxId);
    const int everyWeekday = column_int(q, "IsEveryWeekDay", MinInt, MaxId);
    const int which = column_int(q, "DayOccurrenceTypeID", MinInt, MaxId);
    const int dayMask = column_int(q, "DayMask", MinInt, MaxId);
    switch (p.type) {
    case RecurrenceType::Daily:
        p.data1 = everyWeekday ? 1 : 0;
        // A daily pattern on every weekday reads data2 as 1, whatever the interval column holds.
        p.data2 = everyWeekday ? 1 : interval;
        break;
    case RecurrenceType::Weekly: p.data1 = interval; p.data2 = weekMask; break;
    case RecurrenceType::Monthly: p.data1 = interval; p.data2 = dayOfMonth; break;
    case RecurrenceType::MonthNth: p.data1 = interval; p.data2 = which; p.data3 = dayMask; break;
    case RecurrenceType::Yearly: p.data1 = month; p.data2 = dayOfMonth; break;
    case RecurrenceType::YearNth: p.data1 = which; p.data2 = dayMask; p.data3 = month; break;
    case RecurrenceType::None: break;
    }
    // Range-checked here; load replaces it with the number of the master row that names the
    // pattern.
    p.masterId = static_cast<EventId>(column_int(q, "MasterEventID", 0, MaxId));
    // Pattern properties are read with no icon list, so any icon entry stays an ordinary property.
    p.properties = column_properties(q, nullptr, memo);
    return p;
}

}  // namespace

SqlCalendarStore::SqlCalendarStore(std::string connection)
    : MemoryProvider(std::move(connection)), m_path(connection_data_source(m_connection))
{
    // Each store gets its own Qt connection name, so stores open at the same time never share a
    // connection; the counter is atomic for stores made on different threads.
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("calendar-store-%1").arg(++counter);
}

SqlCalendarStore::~SqlCalendarStore() { close(); }

StoreResult SqlCalendarStore::connect(bool create)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        if (!db.isValid()) {
            // Each failure path drops its QSqlDatabase copies before removeDatabase, and removes
            // the name so a later connect can add it again.
            QSqlDatabase::removeDatabase(m_name);
            return StoreResult::fail("the SQLite driver of Qt SQL is not installed");
        }
        // Opened through a URI so that opening never makes a file: "rw" needs the file to be
        // there, and only creation asks for "rwc".
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        QUrl url = QUrl::fromLocalFile(QString::fromStdString(m_path));
        url.setQuery(create ? QStringLiteral("mode=rwc") : QStringLiteral("mode=rw"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        if (!db.open()) {
            const StoreResult r = sql_failure(QString::fromStdString(m_path), db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            return r;
        }
        // A file that is not a database opens, and fails its first read.
        QSqlQuery check(db);
        // Any failure here means the file is not a database SQLite can read, and it is reported as
        // NotAStore.
        if (!check.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            const StoreResult r = StoreResult::fail(m_path + " is not a calendar database: " +
                                                        check.lastError().text().toStdString(),
                                                    StoreFailure::NotAStore);
            // The query and the handle are dropped before the name is removed.
            check = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            return r;
        }
    }
    return {};
}

void SqlCalendarStore::disconnect()
{
    // After releaseThread or a failed connect, there is no connection to close.
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        // `false` looks the connection up without opening it; the block ends this copy before
        // removeDatabase.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

void SqlCalendarStore::close()
{
    // The memory is cleared first, then the connection goes.
    MemoryProvider::close();
    disconnect();
}

// Qt lets a connection be used only on the thread that made it: a thread about to leave the store
// drops the connection, and adoptThread makes a new one on the next thread.
void SqlCalendarStore::releaseThread() { disconnect(); }

StoreResult SqlCalendarStore::adoptThread()
{
    // There is nothing to do for a closed store, or for one whose connection already exists.
    if (!m_open || QSqlDatabase::contains(m_name))
        return {};
    StoreResult r = connect(false);
    // The file is checked again before use, as open checks it.
    if (r)
        r = recognise();
    if (!r) {
        // On failure the connection goes and the store counts as closed, though its memory is
        // kept.
        disconnect();
        m_open = false;
    }
    return r;
}

template <typename Work>
StoreResult SqlCalendarStore::transaction(Work&& work)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isOpen())
        return StoreResult::fail("the calendar database is not open");
    if (!db.transaction())
        return sql_failure(QStringLiteral("starting a transaction"), db.lastError());
    // `work` runs inside the transaction; a failure from it or from the commit rolls everything
    // back, while the in-memory state is left to the caller.
    StoreResult r = work(db);
    if (r && !db.commit())
        r = sql_failure(QStringLiteral("committing"), db.lastError());
    if (!r)
        db.rollback();
    return r;
}

StoreResult SqlCalendarStore::addMissingTables()
{
    return transaction([](QSqlDatabase& db) -> StoreResult {
        // Existing tables are matched ignoring case and left as they are; only missing ones are
        // made. The indexes are created with IF NOT EXISTS on every open, all in one transaction,
        // so a failure leaves no table half added.
        const QStringList present = db.tables();
        for (const auto& [name, definition] : TableDefinitions) {
            if (present.contains(QString::fromLatin1(name), Qt::CaseInsensitive))
                continue;
            QSqlQuery q(db);
            if (!q.exec(QString::fromLatin1(definition)))
                return sql_failure(QStringLiteral("creating the table %1").arg(QString::fromLatin1(name)), q.lastError());
        }
        for (const char* index : IndexDefinitions) {
            QSqlQuery q(db);
            if (!q.exec(QString::fromLatin1(index)))
                return sql_failure(QStringLiteral("creating an index"), q.lastError());
        }
        return {};
    });
}

StoreResult SqlCalendarStore::recognise()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    QSqlQuery guard(db);
    // Nothing may be written before the file is known to be ours.
    if (!guard.exec(QStringLiteral("PRAGMA query_only = 1")))
        return sql_failure(QStringLiteral("reading ") + QString::fromStdString(m_path), guard.lastError());
    const auto refuse = [&](const std::string& why) {
        return StoreResult::fail(m_path + " is not a calendar database: " + why, StoreFailure::NotAStore);
    };
    QSqlQuery tables(db);
    // A failure to list the tables means the file is not a calendar database.
    if (!tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return refuse(tables.lastError().text().toStdString());
    QStringList present;
    while (tables.next())
        present << tables.value(0).toString();
    StoreResult verdict;
    // A database without any table is what a creation cut short leaves; it holds nothing to keep.
    if (!present.isEmpty()) {
        bool hasEvents = false;
        // Tables of the calendar that are absent are skipped, but any that is present must have
        // every column table_columns names, compared ignoring case; Event alone must exist.
        for (const auto& [table, columns] : TableColumns) {
            const QString name = QString::fromLatin1(table);
            auto it = std::find_if(present.begin(), present.end(),
                                   [&](const QString& p) { return p.compare(name, Qt::CaseInsensitive) == 0; });
            if (it == present.end())
                continue;
            hasEvents = hasEvents || name == QLatin1String("Event");
            QSqlQuery info(db);
            // The table is named as the database spells it.
            if (!info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(*it)))
                return refuse(info.lastError().text().toStdString());
            QStringList has;
            while (info.next())
                has << info.value(1).toString().toLower();
            for (const QString& column : table_columns(table))
                if (!has.contains(column.toLower())) {
                    verdict = refuse("its table " + it->toStdString() + " has no column " + column.toStdString());
                    break;
                }
            // The first table missing a column ends the check with that refusal.
            if (!verdict)
                break;
        }
        if (verdict && !hasEvents)
            verdict = refuse("it has no table Event");
    }
    // Writing is allowed again only for a recognised file; a refused one stays read-only until its
    // connection is closed.
    if (verdict && !guard.exec(QStringLiteral("PRAGMA query_only = 0")))
        return sql_failure(QStringLiteral("opening ") + QString::fromStdString(m_path), guard.lastError());
    return verdict;
}

StoreResult SqlCalendarStore::open()
{
    // Checked first, so a missing file is reported as NotFound rather than as a failed connection.
    if (!file_exists(m_path))
        return StoreResult::fail(m_path + ": no such file", StoreFailure::NotFound);
    if (StoreResult r = connect(false); !r)
        return r;
    // Each step runs only when the one before it succeeded: recognise, add the missing tables,
    // load. Any failure closes the store and the connection.
    StoreResult r = recognise();
    if (r)
        r = addMissingTables();
    if (r)
        r = load();
    if (!r) {
        close();
        return r;
    }
    // The store counts as open only once everything is loaded.
    m_open = true;
    return r;
}

StoreResult SqlCalendarStore::create()
{
    if (file_exists(m_path))
        return StoreResult::fail(m_path + " already exists", StoreFailure::Exists);
    // mode=rwc lets SQLite make the file.
    if (StoreResult r = connect(true); !r)
        return r;
    if (StoreResult r = addMissingTables(); !r) {
        close();
        // Only the file this call made goes again.
        QFile::remove(QString::fromStdString(m_path));
        return r;
    }
    // The memory starts empty; with m_optionsChanged false, no options row is written until a
    // save.
    clearEvents();
    m_options = CalendarOptions{};
    m_schedules.clear();
    m_storedSchedules.clear();
    m_open = true;
    m_optionsChanged = false;
    return {};
}

StoreResult SqlCalendarStore::load()
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    std::vector<std::string> refused;
    StoreResult result;

    CalendarOptions options;
    {
        QSqlQuery q(db);
        // The newest options row, by highest OptionsID, is the one read; each save adds a row
        // instead of replacing one.
        if (!q.exec(QStringLiteral("SELECT OptionsID, SaveDateTime, XMLData FROM Options ORDER BY OptionsID DESC LIMIT 1")))
            return sql_failure(QStringLiteral("reading the options"), q.lastError());
        if (q.next()) {
            const DecodeResult r = decode_options_xml(std_of(q.value(2)), options);
            // Options that cannot be read are noted, and the load goes on.
            if (!r.ok)
                refused.push_back("the options (row " + std_of(q.value(0)) + ") cannot be read: " + r.error);
            for (const std::string& line : r.refused)
                refused.push_back(line);
        }
    }
    sqlite3* handle = native_handle(db);
    // Every row is read through the native handle; without one, the load fails before any memory
    // changes.
    if (!handle)
        return StoreResult::fail("the SQLite driver of Qt SQL gives no SQLite connection to read " + m_path + " with");
    // Names as the bytes they are stored as, so that a schedule's row is only ever written
    // because the schedule changed.
    std::vector<Schedule> schedules;
    StoreResult read = each_row(handle, "SELECT ScheduleID, Name FROM Schedules ORDER BY ScheduleID", "reading the schedules",
                                [&](const Row& row) {
                                    try {
                                        // A NULL key would read as 0 through column_int, so it is
                                        // refused first.
                                        if (row.isNull("ScheduleID"))
                                            throw RowRefusal{"it has no ScheduleID"};
                                        schedules.push_back({static_cast<std::uint32_t>(column_int(row, "ScheduleID", 0, MaxId)),
                                                             row.string("Name")});
                                    } catch (const RowRefusal& r) {
                                        refused.push_back("schedule " + row.string("ScheduleID") + " left out: " + r.why);
                                    }
                                });
    if (!read)
        return read;
    std::map<std::uint32_t, RecurrencePattern> patterns;
    PropertiesMemo memo;
    // Patterns are read before events, so each master finds its pattern by number; the memo is
    // shared by both tables.
    read = each_row(handle, std::string("SELECT RecurrencePatternID, ") + PatternColumns + " FROM RecurrencePattern",
                    "reading the recurrence patterns", [&](const Row& row) {
                        try {
                            RecurrencePattern p = read_pattern_row(row, memo);
                            patterns[p.id] = std::move(p);
                        } catch (const RowRefusal& r) {
                            refused.push_back("pattern " + row.string("RecurrencePatternID") + " left out: " + r.why);
                        }
                    });
    if (!read)
        return read;

    // Rows come by rising number and go straight into memory; a series gets its exceptions
    // once all rows are in.
    clearEvents();
    m_exceptionRows.clear();
    m_longestSpanDays = 0;
    std::map<std::uint32_t, std::vector<CalendarEvent>> exceptions;
    std::vector<EventId> masters;
    read = each_row(handle, std::string("SELECT EventID, ") + EventColumns + " FROM Event ORDER BY EventID", "reading the events",
                    [&](const Row& row) {
                        try {
                            CalendarEvent e = read_event_row(row, memo);
                            // Exceptions wait, grouped by pattern number, until every master is
                            // in, since a master's row may come after its exceptions' rows.
                            if (e.state == RecurrenceState::Exception) {
                                exceptions[e.patternId].push_back(std::move(e));
                                return;
                            }
                            const RecurrencePattern* pattern = nullptr;
                            if (e.state == RecurrenceState::Master) {
                                auto it = patterns.find(e.patternId);
                                // A master whose pattern was refused or is absent is refused too.
                                if (it == patterns.end())
                                    throw RowRefusal{"its recurrence pattern " + std::to_string(e.patternId) + " is missing"};
                                pattern = &it->second;
                                masters.push_back(e.id);
                            }
                            // Each kept event may lengthen the longest span that dayEvents looks
                            // back by.
                            widenSpan(e);
                            StoredEvent& stored = putLoaded(e.id);
                            stored.event = std::move(e);
                            if (pattern) {
                                // The master gets its own copy of the pattern, with masterId set
                                // to the master's number.
                                stored.pattern = *pattern;
                                stored.pattern->masterId = stored.event.id;
                            }
                        } catch (const RowRefusal& r) {
                            refused.push_back("event " + row.string("EventID") + " \"" + row.string("Subject") +
                                              "\" left out: " + r.why);
                        }
                    });
    if (!read) {
        clearEvents();
        return read;
    }
    for (EventId id : masters) {
        // Every number in masters was put into m_events above.
        StoredEvent& stored = m_events.find(id)->second;
        auto it = exceptions.find(stored.pattern->id);
        if (it == exceptions.end())
            continue;
        ExceptionRows& rows = m_exceptionRows[id];
        for (CalendarEvent& ex : it->second) {
            // In memory an exception carries its master's number; its row keeps its own.
            rows.emplace(ex.originalStart, ex.id);
            ex.id = id;
            stored.pattern->exceptions.push_back(std::move(ex));
        }
        // Exceptions taken here are erased, so what remains had no master read.
        exceptions.erase(it);
    }
    indexLoaded();
    // A list may remain because its pattern is missing or because its master row was refused; both
    // cases are noted as a missing series.
    for (const auto& [pid, list] : exceptions)
        refused.push_back(std::to_string(list.size()) + " exception(s) of the missing series " + std::to_string(pid) +
                          " left out");
    // Options and schedules replace the old ones only once every table has been read.
    m_options = options;
    m_schedules = schedules;
    // The stored copy is what writeSchedules compares against, so an unchanged schedule is never
    // written.
    m_storedSchedules = std::move(schedules);
    m_optionsChanged = false;
    m_dirty = false;
    if (!refused.empty()) {
        result.note = "Parts of the calendar database " + m_path + " could not be read and were left out (the database keeps them as they are):";
        for (const std::string& line : refused)
            result.note += "\n- " + line;
    }
    return result;
}

StoreResult SqlCalendarStore::writeChanges(bool optionsRow)
{
    StoreResult r = transaction([&](QSqlDatabase& db) -> StoreResult {
        if (optionsRow) {
            QSqlQuery q(db);
            // Each write adds a new options row stamped with the local time; earlier rows stay.
            q.prepare(QStringLiteral("INSERT INTO Options (SaveDateTime, XMLData) VALUES (?, ?)"));
            q.addBindValue(QString::fromStdString(now_text()));
            q.addBindValue(text_of(encode_options_xml(m_options)));
            if (StoreResult r = run(q, "writing the options"); !r)
                return r;
        }
        // Schedules are written in the same transaction, so the options and schedules are written
        // together or not at all.
        return writeSchedules(db);
    });
    // Only after the commit are the written states remembered; after a failure the flags still
    // show the change, so a later flush tries again.
    if (r) {
        if (optionsRow)
            m_optionsChanged = false;
        m_storedSchedules = m_schedules;
    }
    return r;
}

StoreResult SqlCalendarStore::writeSchedules(QSqlDatabase& db)
{
    // Nothing is written while the schedules equal those last stored.
    if (m_schedules == m_storedSchedules)
        return {};
    sqlite3* handle = native_handle(db);
    if (!handle)
        return StoreResult::fail("the SQLite driver of Qt SQL gives no SQLite connection to write " + m_path + " with");
    const auto find = [](const std::vector<Schedule>& list, std::uint32_t id) {
        auto it = std::find_if(list.begin(), list.end(), [id](const Schedule& s) { return s.id == id; });
        return it == list.end() ? nullptr : &*it;
    };
    // Schedules gone from the list lose their rows first.
    for (const Schedule& was : m_storedSchedules) {
        if (find(m_schedules, was.id))
            continue;
        Statement remove(handle, "DELETE FROM Schedules WHERE ScheduleID = ?");
        remove.bind(number(was.id));
        if (StoreResult r = remove.run("removing a schedule"); !r)
            return r;
    }
    // One change time serves every row this write touches.
    const Value changedAt = text_value(now_text());
    for (const Schedule& s : m_schedules) {
        const Schedule* was = find(m_storedSchedules, s.id);
        // A schedule kept under the same name is not written.
        if (was && was->name == s.name)
            continue;
        bool found = false;
        if (was) {
            static const std::vector<std::string> columns = {"Name", "Modified"};
            // A renamed schedule gets its new name and change time; `found` tells whether its row
            // was still there.
            if (StoreResult r = update_row(handle, "Schedules", "ScheduleID", s.id, columns, {text_value(s.name), changedAt},
                                           nullptr, "renaming a schedule", found);
                !r)
                return r;
        }
        // A new schedule, or a renamed one whose row is gone, is inserted under its own number.
        if (!found) {
            sqlite3_int64 id = 0;
            if (StoreResult r = insert_row(handle, "Schedules", "ScheduleID, Name, Modified", {number(s.id), text_value(s.name), changedAt},
                                           "adding a schedule", id);
                !r)
                return r;
        }
    }
    return {};
}

StoreResult SqlCalendarStore::save()
{
    if (!m_open)
        return StoreResult::fail("the calendar store is not open");
    // A save always writes an options row, even with nothing changed.
    return writeChanges(true);
}

StoreResult SqlCalendarStore::flush()
{
    // A flush with nothing changed does not touch the database, and it writes an options row only
    // when the options changed.
    if (!m_optionsChanged && m_schedules == m_storedSchedules)
        return {};
    if (!m_open)
        return StoreResult::fail("the calendar store is not open");
    return writeChanges(m_optionsChanged);
}

void SqlCalendarStore::setOptions(const CalendarOptions& options)
{
    // Equal options leave the flag unset, so a flush writes no row for them.
    if (options == m_options)
        return;
    m_optionsChanged = true;
    MemoryProvider::setOptions(options);
}

int SqlCalendarStore::optionsRows() const
{
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    // Returns -1 when the count cannot be read.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM Options")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

std::vector<CalendarEvent> SqlCalendarStore::dayEvents(Day day) const
{
    std::vector<CalendarEvent> out;
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.setForwardOnly(true);
    // The day rule as it stands, narrowed by the start index to the starts that can reach the
    // day: none starts after it, and none earlier than the longest span before it.
    q.prepare(QStringLiteral("SELECT EventID FROM Event WHERE StartDateTime >= ? AND StartDateTime < ? "
                             "AND date(StartDateTime) <= date(?) AND date(?) <= date(EndDateTime) "
                             "AND RecurrenceState IN (0, 1) ORDER BY StartDateTime"));
    // The first two bounds take starts from m_longestSpanDays before the day up to the next day,
    // compared as text. With a longest span of 2 and day D, starts from D-2 to the end of D are
    // candidates, and the date() test keeps those whose end date reaches D.
    const QVariant dayText = db_time(start_of(day));
    q.addBindValue(db_day(day - m_longestSpanDays));
    q.addBindValue(db_day(day + 1));
    q.addBindValue(dayText);
    q.addBindValue(dayText);
    // A failed query gives no events rather than a failure.
    if (!q.exec())
        return out;
    while (q.next()) {
        // Only normal and master rows are found; an id not in memory, such as a row the load
        // refused, is skipped. The events returned are copies of the in-memory ones.
        auto it = m_events.find(static_cast<EventId>(q.value(0).toLongLong()));
        if (it != m_events.end())
            out.push_back(it->second.event);
    }
    return out;
}

void SqlCalendarStore::widenSpan(const CalendarEvent& event)
{
    // Counts calendar days between start and end: an event from 23:00 to 01:00 the next day spans
    // 1. The value only grows.
    m_longestSpanDays = std::max(m_longestSpanDays, static_cast<int>(day_of(event.end) - day_of(event.start)));
}

StoreResult SqlCalendarStore::addEvent(StoredEvent& stored)
{
    // An event that ends before it starts is refused before the database is touched.
    if (stored.event.end < stored.event.start)
        return StoreResult::fail("the event ends before it starts");
    // The work goes on a copy, so `stored` is untouched when the transaction fails.
    StoredEvent added = stored;
    ExceptionRows rows;
    StoreResult r = transaction([&](QSqlDatabase& db) -> StoreResult {
        added.event.state = added.pattern ? RecurrenceState::Master : RecurrenceState::Normal;
        sqlite3* handle = native_handle(db);
        if (!handle)
            return StoreResult::fail("the SQLite driver of Qt SQL gives no SQLite connection to write " + m_path + " with");
        // The new number comes from the insert itself.
        sqlite3_int64 id = 0;
        // The event row is inserted with pattern number 0; writeSeries then adds the pattern and
        // its exceptions and writes the row over with the final state and pattern number.
        if (StoreResult r = insert_row(handle, "Event", EventColumns, event_values(added.event, 0), "adding the event", id); !r)
            return r;
        added.event.id = static_cast<EventId>(id);
        added.event.patternId = 0;
        if (added.pattern)
            return writeSeries(std::nullopt, added, rows);
        return {};
    });
    if (!r)
        return r;
    // Memory changes only after the commit: the caller's copy gets its new number, and a series
    // gets its exception rows.
    stored = added;
    if (added.pattern)
        m_exceptionRows[added.event.id] = std::move(rows);
    widenSpan(added.event);
    restore(added);
    changed();
    return {};
}

StoreResult SqlCalendarStore::writeSeries(const std::optional<StoredEvent>& before, StoredEvent& now, ExceptionRows& rows)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    sqlite3* handle = native_handle(db);
    if (!handle)
        return StoreResult::fail("the SQLite driver of Qt SQL gives no SQLite connection to write " + m_path + " with");
    // Removes a single exception row by its own number.
    const auto removeRow = [&db](EventId row) -> StoreResult {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM Event WHERE EventID = ?"));
        q.addBindValue(static_cast<qint64>(row));
        return run(q, "removing an exception of a series");
    };

    ExceptionRows old;
    // The exception rows of the series as they stand; a new series, with no `before`, has none.
    if (auto it = m_exceptionRows.find(now.event.id); before && it != m_exceptionRows.end())
        old = it->second;
    rows.clear();
    const bool hadPattern = before && before->pattern;
    if (now.pattern) {
        const bool samePattern = hadPattern && before->pattern->id == now.pattern->id;
        // The same pattern row is written over, with only the columns that differ from what
        // `before` wrote; a new or replaced pattern gets a new row and number.
        if (samePattern) {
            const Values was = pattern_values(*before->pattern, before->event.id);
            bool found = false;
            if (StoreResult r = update_row(handle, "RecurrencePattern", "RecurrencePatternID", now.pattern->id, pattern_columns(),
                                           pattern_values(*now.pattern, now.event.id), &was, "changing a recurrence pattern", found);
                !r)
                return r;
        } else {
            sqlite3_int64 id = 0;
            if (StoreResult r = insert_row(handle, "RecurrencePattern", PatternColumns, pattern_values(*now.pattern, now.event.id),
                                           "adding a recurrence pattern", id);
                !r)
                return r;
            now.pattern->id = static_cast<std::uint32_t>(id);
        }
        now.pattern->masterId = now.event.id;
        now.event.state = RecurrenceState::Master;
        now.event.patternId = now.pattern->id;
        // What each exception row held: the exceptions as they were, paired with their rows as
        // they were written (by the occurrence each replaces, in order).
        std::map<EventId, Values> held;
        if (hadPattern) {
            // Each old exception is paired with the row of the same original start, each row used
            // once, so the values each row held are known and update_row writes only what differs.
            ExceptionRows pairing = old;
            for (const CalendarEvent& ex : before->pattern->exceptions)
                if (auto kept = pairing.find(ex.originalStart); kept != pairing.end()) {
                    held.emplace(kept->second, event_values(ex, before->pattern->id));
                    pairing.erase(kept);
                }
        }
        // An exception that replaces the same occurrence as before is written over its own row.
        for (CalendarEvent& ex : now.pattern->exceptions) {
            // Every exception takes the series' state, pattern and in-memory number, so
            // event_values writes the series' pattern number into its row.
            ex.state = RecurrenceState::Exception;
            ex.patternId = now.pattern->id;
            ex.id = now.event.id;
            const Values values = event_values(ex, now.pattern->id);
            bool written = false;
            if (auto kept = old.find(ex.originalStart); kept != old.end()) {
                const EventId row = kept->second;
                // Taken out of old, so the row is neither reused nor removed below.
                old.erase(kept);
                const auto was = held.find(row);
                if (StoreResult r = update_row(handle, "Event", "EventID", row, event_columns(), values,
                                               was == held.end() ? nullptr : &was->second, "changing an exception of a series",
                                               written);
                    !r)
                    return r;
                // A row that is gone gives written false, and a new row is inserted below.
                if (written)
                    rows.emplace(ex.originalStart, row);
            }
            if (!written) {
                sqlite3_int64 id = 0;
                if (StoreResult r = insert_row(handle, "Event", EventColumns, values, "adding an exception of a series", id); !r)
                    return r;
                rows.emplace(ex.originalStart, static_cast<EventId>(id));
            }
        }
        // Rows left in old belonged to occurrences that no longer have an exception, and they are
        // deleted.
        for (const auto& [originalStart, row] : old)
            if (StoreResult r = removeRow(row); !r)
                return r;
        // The old pattern goes only after the exceptions were rewritten under the new number, so
        // only rows still under the old number are removed with it.
        if (hadPattern && !samePattern)
            if (StoreResult r = remove_pattern(db, before->pattern->id); !r)
                return r;
    } else {
        // A series turned into a single event loses its pattern and exception rows.
        if (hadPattern)
            if (StoreResult r = remove_pattern(db, before->pattern->id); !r)
                return r;
        now.event.state = RecurrenceState::Normal;
        now.event.patternId = 0;
    }
    // The event row is compared with what `before` wrote; without a `before`, every column is
    // written.
    std::optional<Values> was;
    if (before)
        was = event_values(before->event, before->event.patternId);
    bool found = false;
    if (StoreResult r = update_row(handle, "Event", "EventID", now.event.id, event_columns(),
                                   event_values(now.event, now.event.patternId), was ? &*was : nullptr, "changing the event", found);
        !r)
        return r;
    // A row missing from the database fails the whole transaction.
    if (!found)
        return StoreResult::fail("the event is no longer in the calendar database");
    return {};
}

StoreResult SqlCalendarStore::rewrite(const std::map<EventId, StoredEvent>& before)
{
    std::map<EventId, std::pair<StoredEvent, ExceptionRows>> written;
    StoreResult r = transaction([&](QSqlDatabase&) -> StoreResult {
        for (const auto& [key, was] : before) {
            auto& [now, rows] = written[key];
            // Memory already holds the changed state. A copy is written, so pattern and exception
            // numbers found while writing reach memory only after the commit.
            now = m_events[key];
            if (StoreResult r = writeSeries(was, now, rows); !r)
                return r;
        }
        return {};
    });
    if (!r) {
        // On failure, memory goes back to each series as it was before the change.
        for (const auto& [key, was] : before)
            put(was);
        return r;
    }
    // On success, each written series, with its new numbers and rows, replaces the one in memory.
    for (auto& [key, change] : written) {
        auto& [now, rows] = change;
        widenSpan(now.event);
        if (now.pattern)
            m_exceptionRows[key] = std::move(rows);
        else
            m_exceptionRows.erase(key);
        put(std::move(now));
    }
    return r;
}

StoreResult SqlCalendarStore::changeEvent(const CalendarEvent& event)
{
    // A normal event or a master is found by its number; an occurrence or exception is found
    // through its master.
    StoredEvent* series = event.state == RecurrenceState::Normal || event.state == RecurrenceState::Master
                              ? (m_events.count(event.id) ? &m_events[event.id] : nullptr)
                              : master_of(event);
    if (!series)
        return MemoryProvider::changeEvent(event);   // names why it cannot be changed
    const EventId key = series->event.id;
    // The series as it was, for rewrite to compare against and to restore on failure.
    const StoredEvent before = *series;
    if (StoreResult r = MemoryProvider::changeEvent(event); !r)
        return r;
    return rewrite({{key, before}});
}

StoreResult SqlCalendarStore::changeSeries(const StoredEvent& stored)
{
    return changeStoredEvents({stored});
}

StoreResult SqlCalendarStore::changeStoredEvents(const std::vector<StoredEvent>& stored)
{
    if (stored.empty())
        return {};
    std::map<EventId, StoredEvent> before;
    for (const StoredEvent& s : stored) {
        auto it = m_events.find(s.event.id);
        // One unknown series sends the whole batch to the base class without any row being written
        // here.
        if (it == m_events.end())
            return MemoryProvider::changeStoredEvents(stored);   // names why they cannot be changed
        before.emplace(it->first, it->second);
    }
    // Memory changes first; rewrite then writes every series in one transaction and restores them
    // all on failure.
    if (StoreResult r = MemoryProvider::changeStoredEvents(stored); !r)
        return r;
    return rewrite(before);
}

StoreResult SqlCalendarStore::deleteEvent(const CalendarEvent& event)
{
    if (event.state != RecurrenceState::Normal && event.state != RecurrenceState::Master)
        return MemoryProvider::deleteEvent(event);   // becomes a removing exception: changeEvent writes it
    auto it = m_events.find(event.id);
    if (it == m_events.end())
        return MemoryProvider::deleteEvent(event);
    const StoredEvent before = it->second;
    // The master row and, for a series, its pattern and exception rows go in one transaction;
    // memory changes only after the commit.
    StoreResult r = transaction([&](QSqlDatabase& db) -> StoreResult {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM Event WHERE EventID = ?"));
        q.addBindValue(static_cast<qint64>(before.event.id));
        if (StoreResult r = run(q, "removing the event"); !r)
            return r;
        if (before.pattern)
            return remove_pattern(db, before.pattern->id);
        return {};
    });
    if (!r)
        return r;
    m_exceptionRows.erase(before.event.id);
    return MemoryProvider::deleteEvent(event);
}

std::unique_ptr<CalendarStore> make_database_store(const std::string& connection)
{
    // Without the SQLite driver, no database store can be made, and nullptr is returned.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return nullptr;
    return std::make_unique<SqlCalendarStore>(connection);
}

}  // namespace calsql
