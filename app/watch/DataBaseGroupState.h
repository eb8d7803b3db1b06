// How one database's group stands in the database pane, and the folder form of the current database.
#pragma once
#include <string>

struct DataBaseGroupState {
    bool shown = true;
    bool expanded = true;
    bool special = false;   // highlighted: the current database's group

    bool operator==(const DataBaseGroupState&) const = default;
};

// A database folder as the current database's root is kept: ending in one '/'.
inline std::string database_root(const std::string& location)
{
    if (!location.empty() && location.back() == '/')
        return location;
    return location + "/";
}
