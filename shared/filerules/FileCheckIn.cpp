// One file on its way into a record store: opening it, the append, the watch-list line.
#include "FileCheckIn.h"

#include "RevisionCounter.h"
#include "TextFile.h"
#include "WatchList.h"
#include "debug_print.h"
#include "utf8_cut.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// "a/b/c.txt" gives "c.txt"; a path ending in '/' gives an empty name.
std::string checked_in_name(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

CheckInFile::~CheckInFile()
{
    // Only a descriptor that open obtained is closed; a default-built or failed object holds -1.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CheckInFile::open(const std::string& path)
{
    // O_NONBLOCK keeps opening a FIFO from waiting for a writer; the S_ISREG test below then
    // rejects it.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        debug_print("_open error %d\n", errno);
        return false;
    }
    // On this false path the descriptor stays open and is closed by the destructor.
    if (!refresh() || !S_ISREG(m_stat.st_mode)) {
        debug_print("not a regular file %s\n", path.c_str());
        return false;
    }
    return true;
}

bool CheckInFile::refresh()
{
    return ::fstat(m_fd, &m_stat) == 0;
}

std::vector<CheckInAppend> append_checked_in_files(mylib_dbm& store, const std::string& counterPath,
                                                   const std::vector<CheckInBatchItem>& items)
{
    std::vector<CheckInAppend> results(items.size());
    // An empty batch takes no counter lock and returns no results.
    if (items.empty())
        return results;
    std::vector<std::string> memos;
    std::vector<dbm_append_item> appends;
    // Reserving keeps the vector from reallocating, since a move would leave the memo pointers
    // stored in appends dangling.
    memos.reserve(items.size());
    for (const CheckInBatchItem& item : items) {
        // The memo is cut to one byte less than DBM_MEMO_SIZE.
        memos.push_back(utf8_cut(item.memo, DBM_MEMO_SIZE - 1));
        dbm_append_item append;
        append.fd = item.file->fd();
        append.len = item.bytes;
        append.fname = item.fileName.c_str();
        append.memo = memos.back().c_str();
        appends.push_back(append);
    }
    bool ran = false;
    int batchStatus = DBM_OK;
    std::vector<int> codes;
    std::vector<dbm_record> records;
    int32_t nextRevision = 0;
    // The callback runs under the counter file's lock, with items.size() numbers reserved; the
    // store moves `revision` on, and `ran` tells whether the counter could be used at all.
    const int counterStatus = with_revision_counter(
        counterPath,
        [&](int32_t& revision) {
            ran = true;
            batchStatus = store.appendbatch(appends, codes, records, revision);
            nextRevision = revision;
            return batchStatus;
        },
        static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        CheckInAppend& result = results[i];
        // When the callback never ran, the counter could not be used, and every item gets the
        // counter's error.
        if (!ran) {
            result.status = CheckInAppendStatus::CounterUnreadable;
            result.error = counterStatus;
            continue;
        }
        // A failure of the whole batch overrides the per-item codes, which then need not have been
        // filled in.
        const int code = batchStatus != DBM_OK ? batchStatus : codes[i];
        if (code == DBM_ERR_TOO_LARGE)
            result.status = CheckInAppendStatus::TooLarge;
        else if (code == DBM_ERR_DAMAGED || code == DBM_ERR_READ_ONLY)
            result.status = CheckInAppendStatus::Refused;
        else if (code != DBM_OK)
            result.status = CheckInAppendStatus::Failed;
        if (code != DBM_OK) {
            result.storeCode = code;
            // The system's errno is kept only for I/O errors; other refusals report only their
            // store code.
            if (code == DBM_ERR_IO)
                result.error = store.last_errno();
            continue;
        }
        result.record = records[i];
        result.nextRevision = nextRevision;
        // A successful append with a nonzero counter status means the versions are stored but the
        // counter file was not updated.
        result.counterNotWritten = counterStatus != 0;
    }
    return results;
}

CheckInAppend append_checked_in_file(mylib_dbm& store, const std::string& counterPath, const CheckInFile& file,
                                     int64_t bytes, const std::string& fileName, const std::string& memo)
{
    // A single file is a one-item batch, so both paths share the counter and status handling.
    return append_checked_in_files(store, counterPath, {CheckInBatchItem{&file, bytes, fileName, memo}}).front();
}

WatchUpkeep upkeep_watch_list(const std::string& listPath, const std::string& path, int64_t mtime, bool add,
                              std::string* reason)
{
    // A watch-list line is "path|time": a path holding a bar or a line end cannot be one, and
    // only a check-in that asked for the list is told so.
    if (filerules::has_bar_or_line_break(path))
        return add ? WatchUpkeep::NotListable : WatchUpkeep::Untouched;

    WatchUpkeep upkeep = WatchUpkeep::Untouched;
    struct stat st;
    // The stat only tells whether a list exists: a line is refreshed only in an existing list.
    if (::stat(listPath.c_str(), &st) == 0) {
        const int refreshed = refresh_watch_list_entry(listPath, path, mtime);
        if (refreshed < 0) {
            if (reason)
                *reason = watch_failure_reason(listPath, errno);
            return WatchUpkeep::Failed;
        }
        if (refreshed == 1)
            upkeep = WatchUpkeep::Refreshed;
    }
    if (!add)
        return upkeep;
    switch (add_to_watch_list(listPath, path, reason)) {
    case WatchListAdd::Added:
        return WatchUpkeep::Added;
    case WatchListAdd::BadPath:
        return WatchUpkeep::NotListable;
    case WatchListAdd::Listed:
        // A line that was just renewed reports Refreshed rather than AlreadyListed.
        return upkeep == WatchUpkeep::Refreshed ? upkeep : WatchUpkeep::AlreadyListed;
    case WatchListAdd::Unavailable:
        // Unavailable falls through to Failed below.
        break;
    }
    return WatchUpkeep::Failed;
}

std::string watch_upkeep_warning(WatchUpkeep upkeep, const std::string& reason)
{
    switch (upkeep) {
    case WatchUpkeep::Failed:
        return with_reason_line("The file was checked in, but the watch list cannot be written!", reason);
    case WatchUpkeep::NotListable:
        return "The file was checked in, but it was not put on the watch list: its path holds '|' or a line end!";
    case WatchUpkeep::Untouched:
    case WatchUpkeep::Refreshed:
    case WatchUpkeep::Added:
    case WatchUpkeep::AlreadyListed:
        break;
    }
    // Every outcome other than Failed and NotListable leaves nothing to tell.
    return {};
}

std::string with_reason_line(const std::string& text, const std::string& reason)
{
    return reason.empty() ? text : text + "\n" + reason;
}

std::string with_system_reason(const std::string& text, int error)
{
    // Zero or a negative value adds nothing; with_system_reason("X", ENOENT) gives "X No such file
    // or directory.".
    if (error <= 0)
        return text;
    return text + " " + std::strerror(error) + ".";
}
