// POSIX file handling of the calendar stores.
#include "CalendarFiles.h"

#include "durable_file.h"
#include "set_aside.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cal {

namespace {

std::string reason(int error) { return std::strerror(error); }

}  // namespace

std::string connection_data_source(const std::string& connection)
{
    static const std::string key = "data source='";
    std::string lower = connection;
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const auto at = lower.find(key);
    if (at == std::string::npos)
        return {};
    const auto from = at + key.size();
    const auto to = connection.find('\'', from);
    if (to == std::string::npos)
        return {};
    return connection.substr(from, to - from);
}

bool file_exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

StoreResult read_whole_file(const std::string& path, std::string& out)
{
    // Opened without waiting, so that a pipe at the name is refused below rather than waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        return StoreResult::fail(path + ": " + reason(e), e == ENOENT ? StoreFailure::NotFound : StoreFailure::Other);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return StoreResult::fail(path + ": not a regular file");
    }
    // Read straight into the text, sized by the file; a file that grows meanwhile is read on.
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size())
            bytes.resize(bytes.size() + (1 << 16));
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return StoreResult::fail(path + ": " + reason(e));
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    bytes.resize(have);
    ::close(fd);
    out = std::move(bytes);
    return {};
}

PieceReader::~PieceReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

StoreResult PieceReader::open(const std::string& path)
{
    m_path = path;
    // Opened without waiting, so that a pipe at the name is refused below rather than waited on.
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        const int e = errno;
        return StoreResult::fail(path + ": " + reason(e), e == ENOENT ? StoreFailure::NotFound : StoreFailure::Other);
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
        return StoreResult::fail(path + ": not a regular file");
    return {};
}

std::size_t PieceReader::read(char* into, std::size_t room)
{
    if (m_fd < 0 || !m_failure)
        return 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, into, room);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno == EINTR)
            continue;
        m_failure = StoreResult::fail(m_path + ": " + reason(errno));
        return 0;
    }
}

std::vector<std::string> remove_stale_temporaries(const std::string& path, std::time_t now)
{
    return remove_stale_work_files(path, now);
}

StoreResult AtomicFileWriter::open(const std::string& path)
{
    m_path = path;
    if (const int e = m_file.open(path); e != 0)
        return StoreResult::fail(path + ": " + replacement_error_text(e));
    return {};
}

void AtomicFileWriter::write(std::string_view bytes) { m_file.write(bytes); }

StoreResult AtomicFileWriter::commit()
{
    if (const int e = m_file.commit(); e != 0)
        return StoreResult::fail(m_path + ": " + replacement_error_text(e));
    return {};
}

StoreResult write_file_atomically(const std::string& path, const std::string& bytes)
{
    AtomicFileWriter file;
    if (StoreResult r = file.open(path); !r)
        return r;
    file.write(bytes);
    return file.commit();
}

StoreResult set_aside(const std::string& path, bool copy, std::string& newPath)
{
    // A copy is made once for the same bytes, whichever start finds the file so.
    const SetAside kept = copy ? copy_aside(path) : ::set_aside(path, false);
    if (!kept) {
        const bool missing = copy && kept.failed == path && kept.error == ENOENT;
        return StoreResult::fail(kept.text(), missing ? StoreFailure::NotFound : StoreFailure::Other);
    }
    newPath = kept.name;
    return {};
}

}  // namespace cal
