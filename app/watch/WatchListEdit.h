// What the Watch List dialog's ADD and DELETE do to watch.list, and the message each failure shows.
#pragma once
#include <string>
#include <vector>

enum class WatchAdd {
    Added,
    Empty,           // no path chosen: nothing happens
    TooLong,         // more than kMaxPathLength characters
    AlreadyListed,
    BadPath,         // holds '|' or a line end, which the list's lines cannot carry
    CannotAdd,       // the list could not be written, or the file is not a readable regular file
};

// `reason`, when given, receives for CannotAdd what failed and why ("<path>: <cause>").
WatchAdd add_watched_file(const std::string& listPath, const std::string& filePath, std::string* reason = nullptr);
// The text of the "ERROR!" box for a failed add, with `reason` on a line of its own; empty for
// Added and Empty.
std::string watch_add_message(WatchAdd result, const std::string& reason = {});

enum class WatchRemove {
    Removed,
    NotListed,   // no line holds the path (another program took it off meanwhile): nothing changed
    Failed,      // the list could not be rewritten; the line is still listed
};

// `reason`, when given, receives for Failed what failed and why ("<path>: <cause>").
WatchRemove remove_watched_file(const std::string& listPath, const std::string& filePath,
                                std::string* reason = nullptr);
constexpr const char* WatchRemoveFailedMessage = "The file can't be removed from watch list!";
constexpr const char* WatchRemoveNotListedMessage = "The file is not in watch list!";

// The rows of the dialog: each line's path, in list order.
std::vector<std::string> watched_files(const std::string& listPath);
