// Opening and reading a file of the program's own, which is only ever a regular file.
#include "regular_file.h"

#include "durable_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int open_regular_file(const std::string& path, struct stat& st, int extraFlags)
{
    // What is there is looked at before it is opened, as opening a device may do something of
    // its own (a terminal would become the process's); the descriptor is looked at again below,
    // as the name may have changed in between.
    if (::stat(path.c_str(), &st) == 0) {
        if (const int refused = replaceable_type(st.st_mode); refused != 0) {
            errno = refused;
            return -1;
        }
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags);
    if (fd < 0)
        return -1;
    const int refused = ::fstat(fd, &st) != 0 ? errno : replaceable_type(st.st_mode);
    if (refused != 0) {
        ::close(fd);
        errno = refused;
        return -1;
    }
    return fd;
}

int read_regular_file(const std::string& path, std::string& bytes, std::size_t most)
{
    bytes.clear();
    struct stat st {};
    const int fd = open_regular_file(path, st);
    if (fd < 0)
        return errno;
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    int error = size > most ? EFBIG : 0;
    if (error == 0) {
        // Read straight into the text, sized by the file; a file that grows meanwhile is read on.
        bytes.resize(size);
        std::size_t have = 0;
        for (;;) {
            if (have == bytes.size())
                bytes.resize(bytes.size() + (1 << 16));
            const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = errno;
                break;
            }
            if (n == 0)
                break;
            have += static_cast<std::size_t>(n);
            if (have > most) {
                error = EFBIG;
                break;
            }
        }
        bytes.resize(error == 0 ? have : 0);
    }
    ::close(fd);
    return error;
}
