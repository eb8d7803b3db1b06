// Making and emptying the folder of extracted versions.
#include "TempFolder.h"

#include "MailFolderName.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Removes the folder `name` under `parentFd` with everything in it. Each level is opened without
// following a symbolic link, and links inside are removed as links.
bool removeTree(int parentFd, const char* name)
{
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string child = entry->d_name;
        if (child == "." || child == "..")
            continue;
        struct stat st;
        if (::fstatat(fd, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode))
            ok = removeTree(fd, child.c_str()) && ok;
        else if (::unlinkat(fd, child.c_str(), 0) != 0)
            ok = false;
    }
    ::closedir(dir);
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 && ok;
}
}  // namespace

TempFolderResult empty_temp_folder(const std::string& folder, long long now)
{
    if (now == 0)
        now = static_cast<long long>(std::time(nullptr));
    TempFolderResult result;
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        if (errno != ENOENT)
            result.error = errno;
        return result;
    }
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        result.error = errno;
        ::close(dirFd);
        return result;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ++result.failed;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // A mail waiting for its check-in program stays; one older than a day waits no more.
            if (isMailFolderName(name) && now - static_cast<long long>(st.st_mtime) > MailFolderLifetimeSeconds) {
                if (removeTree(dirFd, name.c_str()))
                    ++result.removed;
                else
                    ++result.failed;
            }
            continue;
        }
        if (::unlinkat(dirFd, name.c_str(), 0) == 0)
            ++result.removed;
        else
            ++result.failed;
    }
    ::closedir(dir);
    return result;
}

int make_temp_folder(const std::string& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    if (::mkdir(folder.c_str(), 0777) == 0)
        return 0;
    const int err = errno;
    if (err == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    return err;
}
