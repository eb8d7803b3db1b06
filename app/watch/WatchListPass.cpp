// The watch-list pass: the cursor rule over the lines, the file times, and the private copy of the list.
#include "WatchListPass.h"

#include "debug_print.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>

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
    // seen half-way. A copy left from an earlier pass is replaced.
    const std::string list = home.confFile("watch.list");
    const std::string copy = home.confFile("watch.list.copy");
    std::error_code ec;
    std::filesystem::remove(copy, ec);
    std::filesystem::copy_file(list, copy, ec);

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
