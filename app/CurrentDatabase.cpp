// Picks the database that is current when the main window opens.
#include "CurrentDatabase.h"

CurrentDatabaseChoice choose_current_database(int showDefaultDatabase, const std::vector<std::string>& locations)
{
    CurrentDatabaseChoice choice;
    choice.groups.resize(locations.size());
    if (locations.empty())
        return choice;

    if (showDefaultDatabase != 0) {
        choice.index = 0;
    } else {
        choice.groups[0].shown = false;
        if (locations.size() >= 2)
            choice.index = 1;
    }
    // Only the current group is highlighted; the groups after it start collapsed.
    for (size_t i = 0; i < choice.groups.size(); ++i) {
        const int at = static_cast<int>(i);
        choice.groups[i].special = at == choice.index;
        if (choice.index >= 0 && at > choice.index)
            choice.groups[i].expanded = false;
    }
    if (choice.index >= 0)
        choice.dataRoot = database_root(locations[static_cast<size_t>(choice.index)]);
    return choice;
}
