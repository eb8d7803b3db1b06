// Connection strings, the store they name, and the choice of the store at start.
#include "CalendarStoreFactory.h"

#include "CalendarFiles.h"
#include "MemoryProvider.h"
#include "XmlCalendarStore.h"

#include <cstdio>
#include <ctime>

namespace cal {

namespace {

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

void add_note(StoreChoice& choice, const StoreResult& r)
{
    if (!r.note.empty())
        choice.messages.push_back(r.note);
}

constexpr const char* MemoryOnlyText =
    "The calendar is kept in memory only: events added now are lost when the program ends.";

// Nothing can be written, or nothing may be: an empty calendar for this run only. `message` says why.
void keep_in_memory(StoreChoice& choice, const std::string& connection, const std::string& message)
{
    auto memory = std::make_unique<MemoryProvider>(connection);
    memory->create();
    choice.store = std::move(memory);
    choice.memoryOnly = true;
    choice.messages.push_back(message + "\n" + MemoryOnlyText);
}

}  // namespace

std::string database_store_connection(const std::string& confFolder)
{
    return "Provider=SQLite;Data Source='" + confFolder + "/tesmar.db';";
}

std::string xml_store_connection(const std::string& confFolder)
{
    return "Provider=XML;Data Source='" + confFolder + "/tesmar.xtp_cal';";
}

std::unique_ptr<CalendarStore> make_calendar_store(const std::string& connection)
{
    if (lower(connection).find("provider=xml;") != std::string::npos)
        return std::make_unique<XmlCalendarStore>(connection);
    return std::make_unique<MemoryProvider>(connection);
}

std::string create_failure_text(int kind, const std::string& connection)
{
    if (lower(connection).find("provider=mapi;") != std::string::npos)
        return "Cannot open MAPI provider.";
    return std::string(store_kind_name(kind)) + " cannot create file: \n" + connection + "\nProbably MDAC is not installed.";
}

StoreChoice choose_calendar_store(const std::string& confFolder, const DatabaseStoreMaker& makeDatabase)
{
    StoreChoice choice;
    const std::string dbConnection = database_store_connection(confFolder);
    const std::string xmlConnection = xml_store_connection(confFolder);
    const std::string dbPath = connection_data_source(dbConnection);
    // A save cut short leaves its temporary file; it never holds more than the file itself.
    remove_stale_temporaries(connection_data_source(xmlConnection), std::time(nullptr));

    // 1. The database, when it opens.
    std::unique_ptr<CalendarStore> db = makeDatabase ? makeDatabase(dbConnection) : nullptr;
    std::string dbRefusal;
    if (db) {
        StoreResult r = db->open();
        if (r) {
            add_note(choice, r);
            choice.store = std::move(db);
            return choice;
        }
        if (r.failure == StoreFailure::NotAStore)
            dbRefusal = r.error;
        else if (r.failure != StoreFailure::NotFound)
            choice.messages.push_back("The calendar database cannot be opened: " + r.error);
    }

    // 2. The XML file, when it opens. One that is not a calendar is set aside, never lost.
    auto xml = std::make_unique<XmlCalendarStore>(xmlConnection);
    {
        StoreResult r = xml->open();
        if (r) {
            add_note(choice, r);
            choice.memoryOnly = xml->memoryOnly();
            if (!dbRefusal.empty())
                choice.messages.push_back("The calendar database cannot be used (" + dbRefusal +
                                          "); it is left as it is, and the calendar file " + xml->path() + " is used instead.");
            choice.store = std::move(xml);
            return choice;
        }
        if (r.failure == StoreFailure::NotAStore) {
            std::string kept;
            if (StoreResult moved = set_aside(xml->path(), false, kept); moved) {
                choice.messages.push_back("The calendar file could not be read (" + r.error + "). It has been kept as " +
                                          kept + ", and a new calendar is started.");
            } else {
                // A new store would take the place of the file from the next start on, and its
                // events would never be read again.
                keep_in_memory(choice, xmlConnection,
                               "The calendar file could not be read (" + r.error + ") and could not be set aside (" +
                                   moved.error + "). It is left as it is.");
                return choice;
            }
        } else if (r.failure != StoreFailure::NotFound && file_exists(xml->path())) {
            keep_in_memory(choice, xmlConnection, "The calendar file cannot be read (" + r.error + "). It is left as it is.");
            return choice;
        }
    }

    // 3. A new database.
    std::string failureText;
    if (db) {
        StoreResult r = db->create();
        if (r) {
            choice.store = std::move(db);
            choice.created = true;
            return choice;
        }
        failureText = create_failure_text(db->kind(), db->connectionString());
        // A database file that is not one is set aside in place of being deleted.
        if (!dbRefusal.empty() && file_exists(dbPath)) {
            std::string kept;
            const std::string& why = dbRefusal;
            if (StoreResult moved = set_aside(dbPath, false, kept); moved)
                choice.messages.push_back("The calendar database could not be opened (" + why + "). It has been kept as " +
                                          kept + ", and the calendar is kept in " + xml->path() + " instead.");
            else
                choice.messages.push_back("The calendar database could not be opened (" + why +
                                          ") and could not be set aside (" + moved.error + ").");
        }
    } else {
        failureText = create_failure_text(DatabaseStoreKind, dbConnection);
    }

    // 4. A new XML file.
    StoreResult created = xml->create();
    if (created) {
        choice.store = std::move(xml);
        choice.created = true;
        return choice;
    }

    // 5. Nothing can be written: the calendar lives in memory for this run only.
    keep_in_memory(choice, xmlConnection, failureText + "\n" + created.error);
    return choice;
}

}  // namespace cal
