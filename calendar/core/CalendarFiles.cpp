// POSIX file handling of the calendar stores.
#include "CalendarFiles.h"

#include "durable_file.h"
#include "set_aside.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cal {

namespace {

std::string reason(int error) { return std::strerror(error); }

// The temporary file an atomic write of `path` by process `pid` goes through.
std::string temporary_name(const std::string& path, pid_t pid) { return path + ".tmp-" + std::to_string(pid); }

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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
    std::vector<std::string> removed;
    const auto slash = path.rfind('/');
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    const std::string folder = folder_of(path);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return removed;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 || name.size() - prefix.size() > 9)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        const std::string full = folder + "/" + name;
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const bool running = pid > 0 && pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM);
        if (running && now - st.st_mtime < StaleTemporaryAge)
            continue;
        if (::unlink(full.c_str()) == 0)
            removed.push_back(full);
    }
    ::closedir(dir);
    return removed;
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_fd = -1;
    m_temp.clear();
}

StoreResult AtomicFileWriter::open(const std::string& path)
{
    discard();
    m_path = path;
    m_error = 0;
    const std::string temp = temporary_name(path, ::getpid());
    m_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return StoreResult::fail(temp + ": " + reason(errno));
    m_temp = temp;
    return {};
}

void AtomicFileWriter::write(std::string_view bytes)
{
    if (m_fd < 0 || m_error != 0)
        return;
    if (!write_all(m_fd, bytes.data(), bytes.size()))
        m_error = errno ? errno : EIO;
}

StoreResult AtomicFileWriter::commit()
{
    if (m_fd < 0)
        return StoreResult::fail(m_path + ": the temporary file is not open");
    const std::string temp = m_temp;
    if (m_error == 0 && ::fsync(m_fd) != 0)
        m_error = errno;
    if (::close(m_fd) != 0 && m_error == 0)
        m_error = errno;
    m_fd = -1;
    if (m_error != 0) {
        const int e = m_error;
        discard();
        return StoreResult::fail(temp + ": " + reason(e));
    }
    if (::rename(temp.c_str(), m_path.c_str()) != 0) {
        const int e = errno;
        discard();
        return StoreResult::fail(m_path + ": " + reason(e));
    }
    m_temp.clear();
    sync_folder(folder_of(m_path));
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
