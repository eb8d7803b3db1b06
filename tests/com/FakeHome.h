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

private:
    TempDir m_dir;
};
