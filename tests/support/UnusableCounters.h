// Counters from which no revision number can be handed out, and what every command that hands one
// out says of each.
#pragma once
#include <cstdint>

struct UnusableCounter {
    int32_t counter;
    const char* message;
};

inline constexpr UnusableCounter kUnusableCounters[] = {
    {INT32_MAX, "The revision counter is used up: no more revision numbers can be handed out!"},
    {0, "The revision counter is damaged: it is repaired at a start that can read every listed database!"},
};
