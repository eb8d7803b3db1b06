// POSIX file handling of the calendar stores.
#include "CalendarFiles.h"

#include "durable_file.h"
#include "regular_file.h"
#include "set_aside.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cal {

namespace {

std::string reason(int error) { return std::strerror(error); }

// Why a calendar file could not be opened for reading: a folder is no more a calendar file than
// a device or a pipe.
StoreResult open_failure(const std::string& path, int error)
{
    const std::string why = error == EISDIR ? replacement_error_text(kNotRegularFile) : replacement_error_text(error);
    return StoreResult::fail(path + ": " + why, error == ENOENT ? StoreFailure::NotFound : StoreFailure::Other);
}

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
    // A pipe at the name is refused rather than waited on.
    if (const int e = read_regular_file(path, out); e != 0)
        return open_failure(path, e);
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
    // A pipe at the name is refused rather than waited on.
    struct stat st {};
    m_fd = open_regular_file(path, st);
    if (m_fd < 0)
        return open_failure(path, errno);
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
