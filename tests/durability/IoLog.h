// Reading the file-call log of the preload library, and the files a crash at any point of it
// would leave: only what was synced, and only files whose folder was synced after they were made.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct IoEvent {
    uint32_t kind = 0;
    std::string path;
    int64_t offset = 0;
    uint64_t len = 0;
    std::string data;   // written bytes, a rename's target or a mark's text
};

// The events of a log file in order; empty when it cannot be read.
std::vector<IoEvent> read_io_log(const std::string& logPath);

// The files under watch as a crash right after event `cut` (that many events applied) leaves
// them: path -> bytes. `before` holds the files as they were before the logged run.
std::map<std::string, std::string> files_after_crash(const std::map<std::string, std::string>& before,
                                                    const std::vector<IoEvent>& events, size_t cut);

// The preload library's path, and an environment entry list that records a run under `root`.
std::vector<std::string> io_log_environment(const std::string& logPath, const std::string& root);
