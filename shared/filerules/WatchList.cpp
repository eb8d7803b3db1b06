// watch.list: the only writers of the list, its reader and the modified test of one entry.
#include "WatchList.h"

#include "TextFile.h"
#include "durable_file.h"
#include "regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using filerules::TextLine;

WatchEntry parse_line(const std::string& text)
{
    WatchEntry entry;
    std::vector<std::string> fields = filerules::split_fields(text);
    if (fields.empty())
        return entry;
    entry.path = fields[0];
    if (fields.size() > 1) {
        const char* p = fields[1].c_str();
        while (*p == ' ' || *p == '\t')
            ++p;
        const char* digits = (*p == '-' || *p == '+') ? p + 1 : p;
        if (std::isdigit(static_cast<unsigned char>(*digits))) {
            // 64-bit seconds; an old line holding the low 32 bits of a later time reads negative.
            entry.time = std::strtoll(p, nullptr, 10);
            entry.has_time = true;
        }
    }
    return entry;
}

std::string path_of(const std::string& text)
{
    std::vector<std::string> fields = filerules::split_fields(text);
    return fields.empty() ? std::string() : fields[0];
}

// The modification time of a regular file; false for anything else (a FIFO would hang an open),
// with errno set.
bool regular_file_time(const std::string& path, int64_t& mtime)
{
    struct stat st;
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = kNotRegularFile;
        return false;
    }
    mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
    return true;
}

// The modification time of a regular file that opens for reading; false for anything else, with
// errno set. A FIFO would hang a plain open, and is refused as no regular file.
bool readable_file_time(const std::string& path, int64_t& mtime)
{
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat st;
    const int fd = open_regular_file(path, st);
    if (fd < 0)
        return false;
    ::close(fd);
    mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
    return true;
}

std::string make_line(const std::string& path, int64_t mtime)
{
    return path + "|" + std::to_string(mtime) + "\r\n";
}

}  // namespace

WatchListAdd add_to_watch_list(const std::string& listPath, const std::string& filePath, std::string* reason)
{
    if (filerules::has_bar_or_line_break(filePath))
        return WatchListAdd::BadPath;
    int64_t mtime = 0;
    if (!readable_file_time(filePath, mtime)) {
        if (reason)
            *reason = watch_failure_reason(filePath, errno);
        return WatchListAdd::Unavailable;
    }

    switch (filerules::append_line_locked(listPath, make_line(filePath, mtime), "\r\n",
                                          [&](const std::string& text) { return path_of(text) == filePath; })) {
    case 0:
        return WatchListAdd::Added;
    case kListed:
        return WatchListAdd::Listed;
    default:
        if (reason)
            *reason = watch_failure_reason(listPath, errno);
        return WatchListAdd::Unavailable;
    }
}

std::string watch_failure_reason(const std::string& path, int error)
{
    return path + ": " + replacement_error_text(error);
}

int remove_from_watch_list(const std::string& listPath, const std::string& filePath, size_t* removed)
{
    if (removed)
        *removed = 0;
    if (filePath.empty())
        return 0;   // no line has an empty path field
    return filerules::remove_lines_locked(
        listPath, [&](const std::string& text) { return path_of(text) == filePath; }, removed);
}

std::vector<WatchEntry> read_watch_list(const std::string& listPath)
{
    std::vector<WatchEntry> entries;
    std::vector<TextLine> lines;
    if (filerules::read_lines(listPath, lines) != 0)
        return entries;
    for (const TextLine& line : lines) {
        WatchEntry entry = parse_line(line.text);
        if (!entry.path.empty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

bool watch_entry_modified(const WatchEntry& entry)
{
    int64_t mtime = 0;
    return entry.has_time && regular_file_time(entry.path, mtime) && mtime > entry.time;
}

int refresh_watch_list_entry(const std::string& listPath, const std::string& filePath, int64_t mtime)
{
    // A missing list watches nothing, so it is left missing.
    return filerules::rewrite_list_locked(listPath, false, [&](std::vector<TextLine>& lines, bool& write) {
        const bool older = std::any_of(lines.begin(), lines.end(), [&](const TextLine& line) {
            const WatchEntry entry = parse_line(line.text);
            return entry.path == filePath && entry.has_time && entry.time < mtime;
        });
        if (!older)
            return 0;
        int64_t current = 0;
        if (!regular_file_time(filePath, current))
            return -1;   // the old line stays rather than being lost; errno says why
        std::erase_if(lines, [&](const TextLine& line) { return path_of(line.text) == filePath; });
        filerules::append_line(lines, make_line(filePath, current), "\r\n");
        write = true;
        return 1;
    });
}
