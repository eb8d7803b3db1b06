// Line reading, atomic rewrite and locking shared by the list, counter and settings routines.
#include "TextFile.h"

#include "debug_print.h"
#include "durable_file.h"
#include "regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filerules {

// Forwards to read_regular_file, so the refusal of pipes and devices that the header describes
// happens there, before any byte is read.
int read_file(const std::string& path, std::string& bytes)
{
    return read_regular_file(path, bytes);
}

std::vector<TextLine> split_lines(const std::string& bytes)
{
    std::vector<TextLine> lines;
    size_t pos = 0;
    // Each pass takes one line up to and including its LF, or the rest of the bytes when no LF is
    // left. Empty input gives no lines, and a trailing LF adds no empty last line. Example:
    // "a\r\nb" gives raw "a\r\n" with text "a", then raw "b" with text "b".
    while (pos < bytes.size()) {
        size_t lf = bytes.find('\n', pos);
        size_t end = (lf == std::string::npos) ? bytes.size() : lf + 1;
        TextLine line;
        line.raw = bytes.substr(pos, end - pos);
        size_t textEnd = line.raw.size();
        if (textEnd > 0 && line.raw[textEnd - 1] == '\n')
            --textEnd;
        // Every trailing CR is stripped, not only one, so "x\r\r\n" and a last line "x\r" both
        // give text "x". A CR inside a line is kept.
        while (textEnd > 0 && line.raw[textEnd - 1] == '\r')
            --textEnd;
        line.text = line.raw.substr(0, textEnd);
        lines.push_back(std::move(line));
        pos = end;
    }
    return lines;
}

int read_lines(const std::string& path, std::vector<TextLine>& lines)
{
    std::string bytes;
    int rc = read_file(path, bytes);
    // On failure the caller's vector is emptied rather than left holding older lines, and the
    // error code is still passed back.
    lines = rc == 0 ? split_lines(bytes) : std::vector<TextLine>();
    return rc;
}

std::string join_raw(const std::vector<TextLine>& lines)
{
    std::string bytes;
    for (const TextLine& line : lines)
        bytes += line.raw;
    return bytes;
}

void append_line(std::string& bytes, const std::string& line, const std::string& lineEnd)
{
    // An empty buffer, or one already ending in LF, takes the line as it is. Example: "a" plus
    // "b\r\n" with lineEnd "\r\n" gives "a\r\nb\r\n".
    if (!bytes.empty() && bytes.back() != '\n')
        bytes += lineEnd;
    bytes += line;
}

void append_line(std::vector<TextLine>& lines, const std::string& line, const std::string& lineEnd)
{
    // The missing line end goes into the previous line's raw, because raw is what join_raw writes;
    // that line's text stays as it was.
    if (!lines.empty() && !lines.back().raw.ends_with('\n'))
        lines.back().raw += lineEnd;
    lines.push_back(TextLine{line, {}});
}

int replace_file(const std::string& path, const std::string& bytes)
{
    return replace_file_bytes(path, bytes);
}

int replace_list(const std::string& path, const std::string& bytes)
{
    return replace_file_bytes(path, bytes, ".tmp");
}

int create_if_missing(const std::string& path)
{
    // What is there is not opened at all: opening a pipe for writing waits for a reader, and a
    // device may do something of its own. A name put there meanwhile is not waited on either.
    struct stat st;
    // stat follows symbolic links, so a link whose target is missing fails here and goes on to
    // open. With O_CREAT and no O_EXCL, open then creates that target.
    if (::stat(path.c_str(), &st) == 0)
        return 0;
    // The process umask narrows 0666. The descriptor is only needed to create the file, so it is
    // closed at once.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

std::string lock_path_for(const std::string& path)
{
    return path + ".lck";
}

FileLock::FileLock(const std::string& lockPath)
{
    // O_CREAT lets the first writer make the lock file. Nothing here removes it, so every later
    // writer locks the same inode.
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        m_error = errno;
        debug_print("open lock file %s error, errno is %d\n", lockPath.c_str(), m_error);
        return;
    }
    // flock waits until no other holder has the lock. A signal that interrupts the wait makes it
    // retry rather than fail.
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        m_error = errno;
        debug_print("lock %s error, errno is %d\n", lockPath.c_str(), m_error);
        ::close(m_fd);
        // Resetting m_fd keeps the destructor from closing the descriptor a second time; error()
        // then reports the cause.
        m_fd = -1;
        return;
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);   // closing the last descriptor releases the lock
}

int rewrite_list_locked(const std::string& path, bool missingIsEmpty,
                        const std::function<int(std::vector<TextLine>& lines, bool& write)>& edit)
{
    // The lock is taken before the read and released only when `lock` leaves scope after the
    // replace. The read, the edit and the replace therefore form one step against other writers of
    // the same list.
    FileLock lock(lock_path_for(path));
    if (lock.error()) {
        // Unlike the helpers above, which return the errno value itself, this one returns -1 and
        // sets errno.
        errno = lock.error();
        return -1;
    }
    std::vector<TextLine> lines;
    int rc = read_lines(path, lines);
    if (rc == ENOENT && !missingIsEmpty)
        return 0;
    if (rc != 0 && rc != ENOENT) {
        debug_print("open idx errno is %d\n", rc);
        errno = rc;
        return -1;
    }
    bool write = false;
    const int result = edit(lines, write);
    // Without `write` the file is left untouched, even if edit changed the vector, and edit's
    // result is returned unchanged.
    if (!write)
        return result;
    rc = replace_list(path, join_raw(lines));
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return result;
}

int remove_lines_locked(const std::string& path, const std::function<bool(const std::string& text)>& drop,
                        size_t* dropped)
{
    // The count is reset first, so a missing list or a failed lock or read reports 0 lines
    // dropped.
    if (dropped)
        *dropped = 0;
    return rewrite_list_locked(path, false, [&](std::vector<TextLine>& lines, bool& write) {
        // Matching is on text, so a line is dropped whatever its line end.
        const size_t gone = std::erase_if(lines, [&](const TextLine& line) { return drop(line.text); });
        // A list where nothing matched is not rewritten.
        write = gone != 0;
        if (dropped)
            *dropped = gone;
        return 0;
    });
}

int append_line_locked(const std::string& path, const std::string& line, const std::string& lineEnd,
                       const std::function<bool(const std::string& text)>& present)
{
    return rewrite_list_locked(path, true, [&](std::vector<TextLine>& lines, bool& write) {
        // Every existing line is tested before anything is appended. A match returns kListed with
        // `write` left false, so the file is not touched.
        for (const TextLine& existing : lines) {
            if (present(existing.text))
                return kListed;
        }
        append_line(lines, line, lineEnd);
        write = true;
        return 0;
    });
}

std::vector<std::string> split_fields(const std::string& text)
{
    std::vector<std::string> fields;
    size_t pos = 0;
    // The test uses <= so that an empty text still runs one pass, which yields no fields. Example:
    // "a||b|" gives "a" and "b"; the empty field and the trailing bar add nothing.
    while (pos <= text.size()) {
        size_t bar = text.find('|', pos);
        size_t end = (bar == std::string::npos) ? text.size() : bar;
        if (end > pos)
            fields.push_back(text.substr(pos, end - pos));
        if (bar == std::string::npos)
            break;
        pos = bar + 1;
    }
    return fields;
}

bool has_bar_or_line_break(const std::string& text)
{
    return text.find_first_of("|\r\n") != std::string::npos;
}

std::string join_path(const std::string& a, const std::string& b)
{
    // An empty `a` gives "/" followed by b.
    if (!a.empty() && a.back() == '/')
        return a + b;
    return a + "/" + b;
}

bool is_folder(const std::string& path)
{
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder. An empty path is refused
    // before stat is called.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace filerules
