// The choice of the current database at start, and how the database groups are marked for it.
#pragma once
#include "DataBaseGroupState.h"

#include <string>
#include <vector>

struct CurrentDatabaseChoice {
    int index = -1;                          // -1: no database is current
    std::string dataRoot;                    // its folder with a trailing '/', empty when none
    std::vector<DataBaseGroupState> groups;  // one per database, in index order
};

// `locations` are the database folders in index order (entry 0 the default database).
CurrentDatabaseChoice choose_current_database(int showDefaultDatabase, const std::vector<std::string>& locations);
