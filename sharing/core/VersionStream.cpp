// Reading a version's bytes in pieces through a descriptor of its own, so the open store may
// change or close meanwhile.
#include "VersionStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The data file gets a descriptor of its own here; on any failure m_fd stays -1, so ok() is false
// and m_error holds the reason.
VersionStream::VersionStream(const std::string& storeBase, const dbm_entry& record)
    : m_start(record.start), m_length(record.len)
{
    const int fd = ::open((storeBase + ".cag").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    struct stat st {};
    // The record must lie inside the file: start 10 and length 20 need a file of at least 30
    // bytes.
    if (::fstat(fd, &st) != 0 || record.start < 0 || record.len < 0 || m_start + m_length > st.st_size) {
        m_error = EINVAL;
        ::close(fd);
        return;
    }
    m_fd = fd;
}

VersionStream::~VersionStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int VersionStream::read(int64_t offset, char* buffer, int size) const
{
    if (m_fd < 0 || offset < 0 || size < 0 || offset + size > m_length)
        return EINVAL;
    while (size > 0) {
        // pread takes its own offset and moves no shared file position; a short read loops for the
        // rest, EINTR retries, and an early end of file gives EIO.
        const ssize_t n = ::pread(m_fd, buffer, static_cast<size_t>(size), m_start + offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        buffer += n;
        offset += n;
        size -= static_cast<int>(n);
    }
    return 0;
}
