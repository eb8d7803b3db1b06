// Runs a program with an argument vector and collects its exit code and standard output.
// A name without a slash is looked up on PATH.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessResult {
    int exitCode = -1;
    std::string out;
};

ProcessResult runProgram(const std::vector<std::string>& argv);
// In a forked child: replaces it with argv (looked up on PATH), or ends it with 127.
[[noreturn]] void execProgram(const std::vector<std::string>& argv);
// Waits for every one of the forked children; true when each ended with status 0.
bool allExitedCleanly(const std::vector<pid_t>& children);
// Waits up to `seconds` for a file to exist with content ending in `end` (empty: any content).
bool waitForFile(const std::string& path, double seconds);
// The strings of a block of NUL-terminated strings (a /proc command line, a recorded argv).
std::vector<std::string> splitNulTerminated(const std::string& bytes);
