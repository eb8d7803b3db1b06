// A home folder whose Quillet and Stowlet record the arguments of every start.
#pragma once
#include "TempDir.h"

#include <optional>
#include <string>
#include <vector>

class FakeHome {
public:
    FakeHome();
    const std::string& path() const { return m_dir.path(); }
    // The file the last start of `program` wrote its arguments to.
    std::string record(const char* program) const { return m_dir.path() + "/bin/" + program + ".args"; }
    // The arguments of the last start, or nullopt when the program has not run within the time.
    std::optional<std::vector<std::string>> arguments(const char* program, double seconds) const;
    // The arguments of every start so far, sorted; waits up to `seconds` for `count` starts.
    std::vector<std::vector<std::string>> allStarts(const char* program, size_t count, double seconds) const;
    // The arguments of every start so far, sorted, once no start of this home's programs is still
    // running (waiting up to `seconds`). The starters return only after the program was executed,
    // so every start made before this call is then either running or recorded: an empty answer
    // means nothing was started, not that it had no time to show.
    std::vector<std::vector<std::string>> settledStarts(const char* program, double seconds = 10) const;

private:
    bool anyRunning() const;

    TempDir m_dir;
};
