// Bringing written bytes and new or renamed names to stable storage.
#include "durable_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool sync_file(int fd)
{
    while (::fdatasync(fd) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EINVAL;
    }
    return true;
}

bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sync_folder(const std::string& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    bool ok = true;
    while (::fsync(dir) != 0) {
        if (errno == EINTR)
            continue;
        ok = errno == EINVAL || errno == EBADF;
        break;
    }
    const int saved = errno;
    ::close(dir);
    errno = saved;
    return ok;
}

std::string folder_of(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
