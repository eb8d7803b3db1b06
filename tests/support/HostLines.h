// Whole lines on standard output for the host programs the tests drive line by line; several
// threads may report at once, so each line goes out whole and at once.
#pragma once
#include <cstdio>
#include <mutex>
#include <string>

inline void say(const std::string& line)
{
    static std::mutex out;
    std::lock_guard lock(out);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
