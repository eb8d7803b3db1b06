// Refuses a command-line file that no repository could take, naming the path and the reason.
#include "CheckinArgument.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string refusal(const std::string& path, const std::string& reason)
{
    return "The file " + path + " cannot be checked in: " + reason + "!";
}

} // namespace

std::string checkin_file_refusal(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return refusal(path, "there is no such file");
        return refusal(path, std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode))
        return refusal(path, "it is a folder");
    if (!S_ISREG(st.st_mode))
        return refusal(path, "it is not a regular file");
    // Non-blocking, in case the path was swapped for a pipe since it was looked at.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refusal(path, std::strerror(errno));
    ::close(fd);
    return {};
}
