// One pass of the 20-second watch-list check: which watched document to report, and the cursor after it.
#pragma once
#include "Home.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The modification time of a listed document, or nothing when it cannot be had.
using FileTimeLookup = std::function<std::optional<int64_t>(const std::string& path)>;

struct WatchPassResult {
    std::optional<std::string> notice;   // the path to report, at most one per pass
    int32_t cursor = 0;                  // the cursor for the next pass
    int status = 0;                      // 0, or the errno of making or reading the list's copy
};

// The pass over the lines of the list (without their line ends). While `cursor` is not 0 the
// lines numbered 1..cursor are skipped. The first line whose document is newer than its stored
// time is reported and the cursor moves on by one; a pass that reads to the end gives cursor 0.
// A line without a bar and a number after it counts as not modified.
WatchPassResult watch_pass(const std::vector<std::string>& lines, const FileTimeLookup& fileTime, int32_t cursor);

// The 64-bit modification time of a regular file; nothing for anything else, so that a FIFO or
// device named in the list is never opened and cannot hold up the window.
std::optional<int64_t> regular_file_mtime(const std::string& path);

// The whole pass on a home: conf/watch.list is copied anew to conf/watch.list.copy (which only the
// user may read), and the copy is read. When the copy cannot be made whole (only a regular file of that name is replaced) or
// read, or the home is not set, nothing is reported and the cursor stays as it was.
WatchPassResult run_watch_list_pass(const Home& home, int32_t cursor);
