// The watch-list pass: the cursor rule over the lines, the file times, and the private copy of the list.
#include "WatchListPass.h"

#include "TextFile.h"
#include "debug_print.h"
#include "durable_file.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct WatchLine {
    std::string path;
    std::optional<int64_t> stored;
};

WatchLine parse_line(const std::string& text)
{
    WatchLine line;
    const size_t bar = text.find('|');
    if (bar == std::string::npos)
        return line;
    line.path = text.substr(0, bar);
    const char* p = text.c_str() + bar + 1;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* digits = (*p == '-' || *p == '+') ? p + 1 : p;
    if (std::isdigit(static_cast<unsigned char>(*digits)))
        line.stored = std::strtoll(p, nullptr, 10);
    return line;
}

// Reads the copy whole; its lines without their line ends (LF, with any CR before it).
int read_lines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return errno != 0 ? errno : ENOENT;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    if (in.bad())
        return EIO;
    return 0;
}

// Copies the list to `copy` afresh. 0, or the errno value that kept the copy from being made
// whole; a copy this pass began and could not finish is removed, so that it is never taken for
// the list. Only what this pass made is ever removed after a failure.
int copy_list(const std::string& list, const std::string& copy)
{
    struct stat st;
    if (::lstat(copy.c_str(), &st) == 0) {
        // Only a copy of an earlier pass is replaced: a folder or link of that name is not the program's own.
        if (!S_ISREG(st.st_mode))
            return EEXIST;
        if (::unlink(copy.c_str()) != 0 && errno != ENOENT)
            return errno;
    } else if (errno != ENOENT) {
        return errno;
    }
    // A copy of an earlier pass is gone before the list is read, so that it is never read again.
    std::string bytes;
    if (const int rc = filerules::read_file(list, bytes); rc != 0)
        return rc;
    // Made here and nowhere else: a name that someone else made meanwhile is theirs, and left.
    // The pass alone reads it, and it holds what the list holds, so it is the user's alone.
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int error = write_all(fd, bytes.data(), bytes.size()) ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(copy.c_str());
    return error;
}

}  // namespace

WatchPassResult watch_pass(const std::vector<std::string>& lines, const FileTimeLookup& fileTime, int32_t cursor)
{
    WatchPassResult result;
    int32_t number = 0;
    for (const std::string& text : lines) {
        ++number;
        if (cursor != 0 && number <= cursor)
            continue;
        const WatchLine line = parse_line(text);
        if (line.path.empty() || !line.stored)
            continue;
        const std::optional<int64_t> mtime = fileTime(line.path);
        if (mtime && *mtime > *line.stored) {
            // The cursor moves by one, not to this line: a document on line n is reported n times
            // before the lines after it are looked at.
            result.notice = line.path;
            result.cursor = cursor + 1;
            return result;
        }
    }
    result.cursor = 0;
    return result;
}

std::optional<int64_t> regular_file_mtime(const std::string& path)
{
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<int64_t>(st.st_mtim.tv_sec);
}

WatchPassResult run_watch_list_pass(const Home& home, int32_t cursor)
{
    WatchPassResult result;
    result.cursor = cursor;
    if (!home.isSet()) {
        result.status = ENOENT;
        return result;
    }
    // The pass reads a copy of its own, so that a writer replacing the list meanwhile is never
    // seen half-way. A copy left from an earlier pass is replaced. A copy that could not be made
    // whole (a full disk) says nothing of the list: the pass is skipped and the next one tries again.
    const std::string list = home.confFile("watch.list");
    const std::string copy = home.confFile("watch.list.copy");
    if (const int rc = copy_list(list, copy); rc != 0) {
        debug_print("copy %s error, errno is %d\n", copy.c_str(), rc);
        result.status = rc;
        return result;
    }

    std::vector<std::string> lines;
    errno = 0;
    const int rc = read_lines(copy, lines);
    if (rc != 0) {
        debug_print("open idx errno is %d\n", rc);
        result.status = rc;
        return result;
    }
    return watch_pass(lines, regular_file_mtime, cursor);
}
