// The database calendar store: SQLite through Qt SQL, file `<conf>/tesmar.db`, with the tables
// "Event", "RecurrencePattern", "Schedules" and "Options". Events are kept in memory as well;
// every change is written to the database at once, in a transaction of its own. Event, pattern
// and schedule rows are read and written through the connection's own SQLite handle, their texts
// as the bytes they are stored as.
#pragma once
#include "MemoryProvider.h"

#include <QString>

class QSqlDatabase;

#include <map>

namespace calsql {

class SqlCalendarStore : public cal::MemoryProvider {
public:
    explicit SqlCalendarStore(std::string connection);
    ~SqlCalendarStore() override;

    int kind() const override { return cal::DatabaseStoreKind; }
    const std::string& path() const { return m_path; }

    // Opens an existing database (never creating one): NotFound for a missing file, NotAStore
    // for a file that is not an SQLite database or holds tables of its own under the
    // calendar's names; such a file is left byte for byte as it was. A calendar database gets
    // the tables and indexes it lacks, then the events, the patterns, the schedules and the
    // newest options row are read. Rows that cannot be read are left in the database as they
    // are and named in the result's note.
    cal::StoreResult open() override;
    // Makes a new database with the four tables; an existing file is never touched.
    cal::StoreResult create() override;
    // Adds an options row with the time of the save, and writes the schedules that changed.
    cal::StoreResult save() override;
    // Adds an options row only when the options changed since the last one; writes the
    // schedules that changed.
    cal::StoreResult flush() override;
    void close() override;
    // The database connection belongs to the thread that made it: it is closed here and made
    // again (the file checked once more to be this calendar's) where the store goes.
    void releaseThread() override;
    cal::StoreResult adoptThread() override;

    void setOptions(const cal::CalendarOptions& options) override;

    cal::StoreResult addEvent(cal::StoredEvent& stored) override;
    cal::StoreResult changeEvent(const cal::CalendarEvent& event) override;
    cal::StoreResult changeSeries(const cal::StoredEvent& stored) override;
    // All of them written in one transaction.
    cal::StoreResult changeStoredEvents(const std::vector<cal::StoredEvent>& stored) override;
    cal::StoreResult deleteEvent(const cal::CalendarEvent& event) override;

    // The stored single events and series masters of one day, asked of the database: those
    // whose start day is on or before the day and whose end day is on or after it.
    std::vector<cal::CalendarEvent> dayEvents(cal::Day day) const;
    // How many options rows the database holds.
    int optionsRows() const;

private:
    cal::StoreResult connect(bool create);
    void disconnect();
    // Whether the open file is this calendar's, decided by reading only.
    cal::StoreResult recognise();
    cal::StoreResult addMissingTables();
    cal::StoreResult load();
    // Rows of a series' exceptions by the start of the occurrence each replaces.
    using ExceptionRows = std::multimap<cal::Minutes, cal::EventId>;
    // Writes one stored event (a single event, or a master with its pattern and exceptions)
    // over what the database held for it; `before` is what it was. Only the columns whose
    // values the change made differ are written: every other column keeps what its row holds,
    // byte for byte (a text that is not UTF-8, a date or a number in another program's form).
    // Texts are bound as the bytes held in memory. An exception that stays keeps its row and so
    // its EventID; `rows` comes back with the series' exception rows.
    cal::StoreResult writeSeries(const std::optional<cal::StoredEvent>& before, cal::StoredEvent& now, ExceptionRows& rows);
    // The stored events changed in memory written over what each was before (by its number), all
    // in one transaction; the memory goes back to what they were when the database does not
    // take them.
    cal::StoreResult rewrite(const std::map<cal::EventId, cal::StoredEvent>& before);
    // Keeps the day query's bound on how many days an event spans.
    void widenSpan(const cal::CalendarEvent& event);
    // In one transaction: an options row when `optionsRow`, and the schedules that changed.
    cal::StoreResult writeChanges(bool optionsRow);
    // Writes the schedules that changed since they were read or last written: a removed one's
    // row goes, a new one gets a row, a renamed one its new name and time of change. No other
    // row is written, so each keeps what this store does not read (its properties, its time of
    // change) and its name's bytes.
    cal::StoreResult writeSchedules(QSqlDatabase& db);
    // Runs `work` in a transaction; on failure the memory goes back to `before` of the event.
    template <typename Work>
    cal::StoreResult transaction(Work&& work);

    std::string m_path;
    QString m_name;   // the Qt SQL connection's name
    bool m_optionsChanged = false;
    // The schedules as the database holds them, by which a write finds what changed.
    std::vector<cal::Schedule> m_storedSchedules;
    std::map<cal::EventId, ExceptionRows> m_exceptionRows;   // by master EventID
    // No stored single event or master spans more days than this (an upper bound; it only
    // narrows the day query's scan of the start index).
    int m_longestSpanDays = 0;
};

// The database store for a connection string, for the store choice.
std::unique_ptr<cal::CalendarStore> make_database_store(const std::string& connection);

}  // namespace calsql
