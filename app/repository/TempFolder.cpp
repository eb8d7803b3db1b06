// Making and emptying the folder of extracted versions.
#include "TempFolder.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TempFolderResult empty_temp_folder(const std::string& folder)
{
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
        if (S_ISDIR(st.st_mode))
            continue;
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
