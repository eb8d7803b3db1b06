// Chooses and builds the calendar store: the database when it opens, else the XML file, else
// a new database, else a new XML file, else a calendar kept in memory only.
#pragma once
#include "CalendarStore.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cal {

// Connection strings of the two stores in the configuration folder `confFolder` (absolute).
std::string database_store_connection(const std::string& confFolder);
std::string xml_store_connection(const std::string& confFolder);

// The store for a connection string that needs no database driver: the XML store for an XML
// connection, a memory store for anything else.
std::unique_ptr<CalendarStore> make_calendar_store(const std::string& connection);

// The text composed when a store cannot be created: the provider's kind name and connection
// string, or the MAPI provider's own text.
std::string create_failure_text(int kind, const std::string& connection);

// Makes the database store for a connection string; null when no database can be used here.
using DatabaseStoreMaker = std::function<std::unique_ptr<CalendarStore>(const std::string& connection)>;

struct StoreChoice {
    std::unique_ptr<CalendarStore> store;   // always set, and open
    bool created = false;                   // a new store was made
    bool memoryOnly = false;                // nothing can be written: events are lost at exit
    // What the user is told: files set aside, parts left out, the memory-only fallback.
    std::vector<std::string> messages;
};

// A calendar file that is there but cannot be read, or whose unread parts cannot be kept aside,
// is left as it is and no new store is made beside it (it would be chosen from the next start on
// and the file never read again): the calendar is kept in memory only, with what could be read.
StoreChoice choose_calendar_store(const std::string& confFolder, const DatabaseStoreMaker& makeDatabase);

}  // namespace cal
