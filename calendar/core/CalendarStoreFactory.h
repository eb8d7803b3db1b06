// Chooses and builds the calendar store a connection string names.
#pragma once
#include "CalendarStore.h"

#include <memory>
#include <string>

namespace cal {

// Connection strings of the two stores in the configuration folder `confFolder` (absolute).
std::string database_store_connection(const std::string& confFolder);
std::string xml_store_connection(const std::string& confFolder);

// The store for a connection string; every kind not built yet is kept in memory.
std::unique_ptr<CalendarStore> make_calendar_store(const std::string& connection);

}  // namespace cal
