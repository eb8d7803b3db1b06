// The revision counter file conf/globalid: one signed 32-bit little-endian number, the next revision.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Gives the highest revision number any stored version holds (0 when none) and returns 0, or
// returns an errno value when a store could not be read.
using HighestStoredRevision = std::function<int(int32_t& highest)>;

// What a program's start found in globalid and made of it.
struct CounterStart {
    int error = 0;           // 0, or the errno value that kept the counter from being made or repaired
    int32_t counter = 0;     // the next revision number when error is 0
    // globalid held no usable number: fewer than 4 bytes, or a counter below 1. With error 0 it
    // was repaired; otherwise it is left as it was found.
    bool damaged = false;
    // With error: what of the stores could not be read and what the user can do about it, when
    // the repair could tell; empty otherwise.
    std::string unreadable;
};

// Every call below refuses a globalid that is not a regular file (a pipe, or a link to a device)
// with kNotRegularFile of durable_file.h, or EISDIR for a folder, and leaves it as it is.

// Creates globalid with 1 when it is missing. A file of fewer than 4 bytes or with a counter below
// 1 is damaged: under the lock, the counter becomes one past the highest revision `highestStored`
// finds (at least 1; an empty function finds none), written as 4 bytes, with whatever follows
// them kept. An empty file with no stored version is a first start that stopped before the
// counter was written, not damage. When the stores cannot be read the file stays as it was and
// the error says why.
CounterStart create_global_id(const std::string& globalIdPath, const HighestStoredRevision& highestStored);
// Reads the counter; returns 0, or an errno value (the counter is left unchanged then).
int ReadGlobalId(const std::string& globalIdPath, int32_t& counter);
// Writes the counter; a missing file is not created. Returns 0 or an errno value.
int WriteGlobalId(const std::string& globalIdPath, int32_t value);

// Hands out revision numbers: holds an exclusive lock on globalid while it reads the counter,
// writes the counter past `reserve` numbers back and syncs it, and only then runs `op` (the
// store call that assigns the numbers it is given and advances the counter). A call that used
// fewer numbers gives the rest back; one that used more writes the counter it left. Returns
// op's result, or an errno value when the counter could not be read or advanced (op is not run
// then): ENODATA for a damaged counter (fewer than 4 bytes, or below 1; the programs repair it
// at a start that can read every listed database), EOVERFLOW for one that has no `reserve` numbers left.
int with_revision_counter(const std::string& globalIdPath, const std::function<int(int32_t&)>& op,
                          int32_t reserve = 1);

// The text of a hand-out that with_revision_counter refused with `error`: a used-up counter, a
// damaged one, or one that cannot be read.
std::string counter_failure_text(int error);
