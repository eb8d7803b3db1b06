// Which repository commands are enabled, decided from a plain description of the state.
#pragma once
#include "Repositories.h"

#include <string>

struct CommandStateInput {
    enum class Selection { None, Root, Repository };
    // How the store of the open repository can be used: a store that failed to open gives
    // nothing to show or change; one open only for reading can be viewed but not changed.
    enum class StoreAccess { Closed, ReadOnly, Writable };

    bool hasDatabase = false;        // a database is current
    int currentDb = -1;              // its index; 0 is the default database
    Selection selection = Selection::None;   // the selected item of the current tree
    std::string repositoryName;      // its name when a repository is selected
    RepositoryKind kind = RepositoryKind::Version;   // the current tree
    bool reportRow = false;          // the version report has a focused row that holds a record
    bool baselineLocked = false;     // the selected baseline has a lock file (only read for a baseline)
    StoreAccess store = StoreAccess::Writable;   // the open repository's store
};

bool is_repository_command(int id);
// Enabled state of one command of the range; false for ids outside it and for the two unused ids.
bool repository_command_enabled(const CommandStateInput& state, int id);
