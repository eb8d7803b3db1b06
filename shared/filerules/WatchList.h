// conf/watch.list: one "path|mtime" line per watched file; the only writers of that file.
#pragma once
#include "ListAnswers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WatchEntry {
    std::string path;
    int64_t time = 0;   // modification time when listed or last checked in
    bool has_time = false;   // false for a line without a number after its bar
};

// What adding a file to the list came to.
enum class WatchListAdd {
    Added,
    Listed,        // the path is listed already
    Unavailable,   // the list could not be opened or written, or the file is not a readable regular file
    BadPath,       // the path holds '|', CR or LF, which a line of the list cannot carry
};

// `reason`, when given, receives for Unavailable the path that failed and why ("<path>: <cause>").
WatchListAdd add_to_watch_list(const std::string& listPath, const std::string& filePath,
                               std::string* reason = nullptr);
// Drops the line whose path equals `filePath` exactly. 0, or -1 with errno set when the list could
// not be rewritten.
// 0 is also the answer when no line held the path; `removed`, when given, tells the two apart by
// receiving how many lines went.
int remove_from_watch_list(const std::string& listPath, const std::string& filePath, size_t* removed = nullptr);
// The lines of the list in order; a missing list gives none.
std::vector<WatchEntry> read_watch_list(const std::string& listPath);
// True when the entry's file is a regular file whose modification time is later than the stored
// one; a line without a time, or a file that cannot be stat-ed, counts as not modified.
bool watch_entry_modified(const WatchEntry& entry);
// After a check-in: when the file's line holds a time older than `mtime`, it is replaced by a line
// with the current time at the end of the list. Returns 1 refreshed, 0 nothing to do, -1 error
// with errno set.
int refresh_watch_list_entry(const std::string& listPath, const std::string& filePath, int64_t mtime);
// What a message says of a failure at `path`: "<path>: <cause>", the cause as replacement_error_text
// (durable_file.h) gives it, so that a list that is no regular file is called so.
std::string watch_failure_reason(const std::string& path, int error);
