// A home whose programs record their arguments.
#include "FakeHome.h"

#include "ProcessRun.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

// Makes the four folders, then writes two executable shell scripts into bin. Each start of a
// script writes its arguments to a file named after its process id, each argument ended by a NUL
// byte. It then publishes that file by rename, once as "<program>.run.<pid>" and once as
// "<program>.args". Because of the rename, a reader never sees a half-written record.
FakeHome::FakeHome()
{
    for (const char* folder : {"/bin", "/conf", "/data", "/temp"})
        ::mkdir((m_dir.path() + folder).c_str(), 0755);
    for (const char* program : {"Quillet", "Stowlet"}) {
        const std::string path = m_dir.path() + "/bin/" + program;
        // Each start leaves its own record, renamed into place whole.
        std::ofstream(path) << "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.part.$$\"\n"
                               "cp \"$0.part.$$\" \"$0.runpart.$$\"\n"
                               "mv \"$0.runpart.$$\" \"$0.run.$$\"\n"
                               "mv \"$0.part.$$\" \"$0.args\"\n";
        ::chmod(path.c_str(), 0755);
    }
}

// Returns nullopt when waitForFile gives up. Otherwise the ".args" file holds only the newest
// finished start, since each start renames over it.
std::optional<std::vector<std::string>> FakeHome::arguments(const char* program, double seconds) const
{
    if (!waitForFile(record(program), seconds))
        return std::nullopt;
    return splitNulTerminated(readFileBytes(record(program)));
}

bool FakeHome::anyRunning() const
{
    const std::string programs[] = {m_dir.path() + "/bin/Quillet", m_dir.path() + "/bin/Stowlet"};
    std::error_code ec;
    // With an error code, the loop ends quietly instead of throwing when /proc cannot be read.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        // Only numeric names under /proc are processes, so entries such as "self" are skipped.
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The scripts run as "/bin/sh <home>/bin/<program> ...": the first two words tell.
        const std::vector<std::string> words = splitNulTerminated(readFileBytes(entry.path().string() + "/cmdline"));
        // Checking only the first two words keeps a script path that appears in a later argument
        // from counting.
        for (size_t k = 0; k < words.size() && k < 2; ++k) {
            if (words[k] == programs[0] || words[k] == programs[1])
                return true;
        }
    }
    return false;
}

std::vector<std::vector<std::string>> FakeHome::settledStarts(const char* program, double seconds) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Polls every 20 ms. When the deadline passes while a script still runs, it returns whatever
    // is recorded by then.
    while (anyRunning() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A count of 0 with no time makes allStarts scan once and return at once, since any size is at
    // least 0.
    return allStarts(program, 0, 0);
}

std::vector<std::vector<std::string>> FakeHome::allStarts(const char* program, size_t count, double seconds) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const std::string prefix = std::string(program) + ".run.";
    for (;;) {
        std::vector<std::vector<std::string>> starts;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.path() + "/bin")) {
            const std::string name = entry.path().filename().string();
            // The prefix "Stowlet.run." matches finished records only. A copy still being written
            // is named "Stowlet.runpart.<pid>", whose twelfth character is 'p', not '.'.
            if (name.rfind(prefix, 0) == 0)
                starts.push_back(splitNulTerminated(readFileBytes(entry.path().string())));
        }
        // Can return fewer than count once the deadline passes, or more if extra starts have
        // landed. Sorting makes the result independent of directory order.
        if (starts.size() >= count || std::chrono::steady_clock::now() >= end) {
            std::sort(starts.begin(), starts.end());
            return starts;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
