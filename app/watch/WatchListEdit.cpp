// The Watch List dialog's edits of watch.list and their messages.
#include "WatchListEdit.h"

#include "FileCheckIn.h"
#include "PathLimit.h"
#include "WatchList.h"

#include <cerrno>

WatchAdd add_watched_file(const std::string& listPath, const std::string& filePath, std::string* reason)
{
    // Both checks come before watch.list is touched, so an empty or too long path never opens it.
    if (filePath.empty())
        return WatchAdd::Empty;
    if (exceeds_path_limit(filePath))
        return WatchAdd::TooLong;
    // `reason` is handed only to the list add, so Empty and TooLong leave it as it was.
    switch (add_to_watch_list(listPath, filePath, reason)) {
    case WatchListAdd::Added:
        return WatchAdd::Added;
    case WatchListAdd::Listed:
        return WatchAdd::AlreadyListed;
    case WatchListAdd::BadPath:
        return WatchAdd::BadPath;
    case WatchListAdd::Unavailable:
        // Unavailable falls through to CannotAdd below.
        break;
    }
    return WatchAdd::CannotAdd;
}

std::string watch_add_message(WatchAdd result, const std::string& reason)
{
    switch (result) {
    case WatchAdd::TooLong:
        return path_limit_message("checking file's path");
    case WatchAdd::AlreadyListed:
        return "The file is already in watch list!";
    case WatchAdd::BadPath:
        return "The file's path can't contain '|' or a line break!";
    case WatchAdd::CannotAdd:
        return with_reason_line("The file can't be added to watch list: the file or the watch list can't be opened!",
                                reason);
    case WatchAdd::Added:
    case WatchAdd::Empty:
        break;
    }
    // Added and Empty reach here, and the empty text means no box is shown.
    return std::string();
}

WatchRemove remove_watched_file(const std::string& listPath, const std::string& filePath, std::string* reason)
{
    size_t removed = 0;
    if (remove_from_watch_list(listPath, filePath, &removed) != 0) {
        // errno is read right after the failed rewrite, before any other call can change it.
        if (reason)
            *reason = watch_failure_reason(listPath, errno);
        return WatchRemove::Failed;
    }
    // A rewrite that took off no line, as when another program removed it meanwhile, counts as
    // NotListed rather than Removed.
    return removed != 0 ? WatchRemove::Removed : WatchRemove::NotListed;
}

std::vector<std::string> watched_files(const std::string& listPath)
{
    std::vector<std::string> rows;
    // Only each entry's path is kept, and its stored time is dropped.
    for (const WatchEntry& entry : read_watch_list(listPath))
        rows.push_back(entry.path);
    return rows;
}
