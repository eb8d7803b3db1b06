// Connection strings and the store they name.
#include "CalendarStoreFactory.h"

#include "MemoryProvider.h"

namespace cal {

std::string database_store_connection(const std::string& confFolder)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source='" + confFolder + "/tesmar.mdb';";
}

std::string xml_store_connection(const std::string& confFolder)
{
    return "Provider=XML;Data Source='" + confFolder + "/tesmar.xtp_cal';";
}

std::unique_ptr<CalendarStore> make_calendar_store(const std::string& connection)
{
    return std::make_unique<MemoryProvider>(connection);
}

}  // namespace cal
