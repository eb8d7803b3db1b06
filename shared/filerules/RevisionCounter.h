// The revision counter file conf/globalid: one signed 32-bit little-endian number, the next revision.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Creates globalid with 1 when missing; repairs a short or unreadable one (counter at least 1,
// all 4 bytes written). Returns 0 and the counter, or an errno value.
int create_global_id(const std::string& globalIdPath, int32_t& counter);
// Reads the counter; returns 0, or an errno value (the counter is left unchanged then).
int ReadGlobalId(const std::string& globalIdPath, int32_t& counter);
// Writes the counter; a missing file is not created. Returns 0 or an errno value.
int WriteGlobalId(const std::string& globalIdPath, int32_t value);

// Hands out revision numbers: holds an exclusive lock on globalid while it reads the counter,
// writes the counter past `reserve` numbers back and syncs it, and only then runs `op` (the
// store call that assigns the numbers it is given and advances the counter). A call that used
// fewer numbers gives the rest back; one that used more writes the counter it left. Returns
// op's result, or an errno value when the counter could not be read or advanced (op is not run
// then).
int with_revision_counter(const std::string& globalIdPath, const std::function<int(int32_t&)>& op,
                          int32_t reserve = 1);
