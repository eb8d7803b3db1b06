// Making and emptying the folder of extracted versions.
#include "TempFolder.h"

#include "MailFolderName.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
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
    // The folder is opened with O_NOFOLLOW, so if `name` is a symbolic link the open fails. The
    // link is not followed, it stays in place, and the result is false.
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success fdopendir takes over `fd`, and the closedir below closes it. On failure `fd` is
    // still this function's to close.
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
        // AT_SYMLINK_NOFOLLOW reports a link as a link rather than as its target's type. A link to
        // a folder is therefore unlinked below, never descended into.
        if (::fstatat(fd, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        // removeTree is called before `&& ok`, so a subfolder is still emptied after an earlier
        // entry has failed.
        if (S_ISDIR(st.st_mode))
            ok = removeTree(fd, child.c_str()) && ok;
        else if (::unlinkat(fd, child.c_str(), 0) != 0)
            ok = false;
    }
    ::closedir(dir);
    // The folder goes last, after its contents. AT_REMOVEDIR fails on a folder that still holds
    // anything, so one entry that stayed makes the whole result false.
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 && ok;
}
}  // namespace

TempFolderResult empty_temp_folder(const std::string& folder, long long now)
{
    // A `now` of 0 stands for the current time.
    if (now == 0)
        now = static_cast<long long>(std::time(nullptr));
    TempFolderResult result;
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        // A folder that is not there has nothing to empty. The result stays all zeros, with no
        // error.
        if (errno != ENOENT)
            result.error = errno;
        return result;
    }
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        // errno is taken before close, which could overwrite it.
        result.error = errno;
        ::close(dirFd);
        return result;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        // An entry that cannot be examined, for example one that vanished after readdir listed it,
        // counts as failed.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ++result.failed;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // A mail waiting for its check-in program or its mail client stays; one older than a
            // day waits no more.
            if ((isMailFolderName(name) || isOutgoingMailFolderName(name)) &&
                now - static_cast<long long>(st.st_mtime) > MailFolderLifetimeSeconds) {
                // A whole mail folder counts as one removed entry. Its age must exceed the
                // lifetime strictly: at now − mtime = 90000 it goes, at exactly 86400 it stays.
                if (removeTree(dirFd, name.c_str()))
                    ++result.removed;
                else
                    ++result.failed;
            }
            // Every other subfolder is left alone and is counted neither as removed nor as failed.
            continue;
        }
        // Flags 0 remove a file or a symbolic link itself, never a folder.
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
    // stat follows links, so a link to an existing folder counts as the folder being there.
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    // The 0777 mode is still reduced by the process umask.
    if (::mkdir(folder.c_str(), 0777) == 0)
        return 0;
    const int err = errno;
    // Another process may make the folder between the stat and the mkdir. EEXIST is then accepted
    // once a new stat shows a folder.
    if (err == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return 0;
    return err;
}

bool isOutgoingMailFolderName(std::string_view name)
{
    // The prefix is 9 characters, so a valid name has exactly 15 characters, e.g.
    // "outgoing-a1B2c3".
    if (name.size() != OutgoingMailFolderPrefix.size() + 6 || name.substr(0, OutgoingMailFolderPrefix.size()) != OutgoingMailFolderPrefix)
        return false;
    for (const char ch : name.substr(OutgoingMailFolderPrefix.size())) {
        const auto c = static_cast<unsigned char>(ch);
        // isalnum can accept more under some locales. The extra test keeps only ASCII letters and
        // digits.
        if (!std::isalnum(c) || c >= 0x80)
            return false;
    }
    return true;
}

std::string make_outgoing_mail_folder(const std::string& temp, int& error)
{
    // `temp` is made first because mkdtemp does not make missing parent folders.
    error = make_temp_folder(temp);
    if (error != 0)
        return {};
    std::string folder = temp + "/" + std::string(OutgoingMailFolderPrefix) + "XXXXXX";
    // mkdtemp replaces the six X's in the string's own buffer and creates the folder with mode
    // 0700, so `folder` ends up holding the real name.
    if (!::mkdtemp(folder.data())) {
        error = errno;
        return {};
    }
    return folder;
}

bool remove_outgoing_mail_folder(const std::string& folder)
{
    // The path is split at its last slash. "/tmp/x" gives parent "/tmp" and name "x"; "/x" gives
    // parent "/". A path with no slash is refused.
    const std::string::size_type slash = folder.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::string parent = slash == 0 ? "/" : folder.substr(0, slash);
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return false;
    // Removing through the parent's descriptor lets removeTree open the last part of the path with
    // O_NOFOLLOW as well.
    const bool removed = removeTree(parentFd, folder.substr(slash + 1).c_str());
    ::close(parentFd);
    return removed;
}
