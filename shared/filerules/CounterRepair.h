// The revision counter of one home at a program's start: made, or repaired from the home's stores
// when it is damaged, and what the user is told about it.
#pragma once
#include "Home.h"
#include "RevisionCounter.h"

#include <cstdint>
#include <string>

// The highest revision number held by any record of the stores of the listed databases: the
// default database and every database of database.list, their version and baseline stores alike.
// 0 when none holds one. 0, or the errno value of the list, a database folder (missing, not a
// folder, or not readable) or a store that could not be read; `unreadable` then tells the user
// which and what to do about it. A database without a baseline folder holds no baselines.
int highest_stored_revision(const Home& home, int32_t& highest, std::string& unreadable);

// create_global_id on the home's globalid, repaired from the home's stores.
CounterStart start_revision_counter(const Home& home);

// What a start tells the user about the counter.
struct CounterNotice {
    std::string text;     // empty when there is nothing to tell
    bool error = false;   // the counter stays damaged (an error); otherwise it was repaired (a warning)
};
CounterNotice counter_start_notice(const CounterStart& start);
