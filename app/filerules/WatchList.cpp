// watch.list: the only writers of the list, its reader and the modified test of one entry.
#include "WatchList.h"

#include "TextFile.h"
#include "debug_print.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {

using filerules::TextLine;

// Splits a watch.list line with split_fields: the first field is the path, and the second, after
// leading blanks, is a signed decimal time. For example, "42" gives time 42, " -7" gives -7, and
// "x" leaves has_time false. A line with no fields gives an empty path, and read_watch_list drops
// that entry.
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
        // The sign is skipped only for the digit test; strtoll still gets p, so the sign is kept.
        // A lone "-" fails the test and leaves has_time false instead of reading as 0.
        const char* digits = (*p == '-' || *p == '+') ? p + 1 : p;
        if (std::isdigit(static_cast<unsigned char>(*digits))) {
            // 64-bit seconds; an old line holding the low 32 bits of a later time reads negative.
            entry.time = std::strtoll(p, nullptr, 10);
            entry.has_time = true;
        }
    }
    return entry;
}

// Lines are matched by this first field alone and exactly; a line with no fields gives an empty
// string.
std::string path_of(const std::string& text)
{
    std::vector<std::string> fields = filerules::split_fields(text);
    return fields.empty() ? std::string() : fields[0];
}

// The modification time of a regular file; false for anything else (a FIFO would hang an open).
bool regular_file_time(const std::string& path, int64_t& mtime)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts as that file.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Only whole seconds are kept, so a write in the same second as the recorded time is not later
    // in watch_entry_modified.
    mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
    return true;
}

std::string make_line(const std::string& path, int64_t mtime)
{
    // The line ends in "\r\n", the same separator the writers pass to append_line.
    return path + "|" + std::to_string(mtime) + "\r\n";
}

}  // namespace

// Returns -3 for a path holding a bar or line break, -1 when it is not a regular file or the lock,
// read or replace fails, -2 when a line already has this path, and 0 once added. The time is read
// before the lock is taken.
int add_to_watch_list(const std::string& listPath, const std::string& filePath)
{
    if (filerules::has_bar_or_line_break(filePath))
        return -3;
    int64_t mtime = 0;
    if (!regular_file_time(filePath, mtime))
        return -1;

    // The lock object stays in scope across the read and the replace, so the duplicate check and
    // the rewrite work on the same contents.
    filerules::FileLock lock(filerules::lock_path_for(listPath));
    if (lock.error())
        return -1;
    std::string bytes;
    int rc = filerules::read_file(listPath, bytes);
    // ENOENT is a missing list; it is not an error, and the new line starts the file.
    if (rc != 0 && rc != ENOENT) {
        debug_print("open idx errno is %d\n", rc);
        return -1;
    }
    for (const TextLine& line : filerules::split_lines(bytes)) {
        if (path_of(line.text) == filePath)
            return -2;
    }
    filerules::append_line(bytes, make_line(filePath, mtime), "\r\n");
    return filerules::replace_file(listPath, bytes) == 0 ? 0 : -1;
}

// Every line whose path field equals filePath is dropped. Returns 0 also when there is no list or
// no such line, and -1 on a lock, read or replace failure.
int remove_from_watch_list(const std::string& listPath, const std::string& filePath)
{
    if (filePath.empty())
        return 0;   // no line has an empty path field
    filerules::FileLock lock(filerules::lock_path_for(listPath));
    if (lock.error())
        return -1;
    std::vector<TextLine> lines;
    int rc = filerules::read_lines(listPath, lines);
    if (rc == ENOENT)
        return 0;
    if (rc != 0) {
        debug_print("open idx errno is %d\n", rc);
        return -1;
    }
    std::vector<TextLine> kept;
    for (TextLine& line : lines) {
        if (path_of(line.text) != filePath)
            kept.push_back(std::move(line));
    }
    // Nothing matched, so the file is not rewritten.
    if (kept.size() == lines.size())
        return 0;
    return filerules::replace_file(listPath, filerules::join_raw(kept)) == 0 ? 0 : -1;
}

// Takes no lock. Any read failure, including a missing list, gives an empty result.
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

// Only a strictly later time counts: with a recorded 100, a file time of 100 gives false and 101
// gives true. No time, or a path that is gone or not regular, gives false.
bool watch_entry_modified(const WatchEntry& entry)
{
    int64_t mtime = 0;
    return entry.has_time && regular_file_time(entry.path, mtime) && mtime > entry.time;
}

// Returns 1 after a rewrite, 0 when there is no list or no listed time older than mtime, and -1 on
// failure. mtime only decides whether to rewrite; the time written is the file's time now. For
// example, listed 100, mtime 150 and file 160 writes 160.
int refresh_watch_list_entry(const std::string& listPath, const std::string& filePath, int64_t mtime)
{
    filerules::FileLock lock(filerules::lock_path_for(listPath));
    if (lock.error())
        return -1;
    std::vector<TextLine> lines;
    int rc = filerules::read_lines(listPath, lines);
    if (rc == ENOENT)
        return 0;   // no list: nothing is watched
    if (rc != 0) {
        debug_print("open idx errno is %d\n", rc);
        return -1;
    }
    bool older = false;
    for (const TextLine& line : lines) {
        WatchEntry entry = parse_line(line.text);
        // A line without a time never triggers the rewrite.
        if (entry.path == filePath && entry.has_time && entry.time < mtime) {
            older = true;
            break;
        }
    }
    if (!older)
        return 0;
    int64_t current = 0;
    if (!regular_file_time(filePath, current))
        return -1;   // the old line stays rather than being lost
    std::vector<TextLine> kept;
    // All lines of this path go, and one fresh line is appended, so the entry moves to the end of
    // the list.
    for (TextLine& line : lines) {
        if (path_of(line.text) != filePath)
            kept.push_back(std::move(line));
    }
    std::string bytes = filerules::join_raw(kept);
    filerules::append_line(bytes, make_line(filePath, current), "\r\n");
    return filerules::replace_file(listPath, bytes) == 0 ? 1 : -1;
}
