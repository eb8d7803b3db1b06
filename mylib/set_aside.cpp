// Keeping a file that cannot be read under a new name beside it.
#include "set_aside.h"

#include "debug_print.h"
#include "durable_file.h"
#include "regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Reads up to `room` bytes, going on after a signal; -1 with errno set on a failure.
ssize_t read_some(int fd, char* into, std::size_t room)
{
    for (;;) {
        const ssize_t n = ::read(fd, into, room);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

SetAside failure(const std::string& file, int error)
{
    SetAside result;
    result.failed = file;
    result.error = error != 0 ? error : EIO;
    return result;
}

// Copies the open regular file `from`, whose permission bits are `bits`, to the new file `name`,
// synced; the new file goes again on a failure. The copy has the file's permission bits, so that
// the bytes of a private file stay private; until it has them it is the user's alone.
SetAside copy_to(int from, mode_t bits, const std::string& path, const std::string& name)
{
    const int to = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (to < 0)
        return failure(name, errno);
    std::vector<char> buffer(1 << 16);
    SetAside result;
    // A file system that keeps no bits of its own leaves the copy as private as it can be.
    if (const int err = take_permission_bits(to, bits); err != 0)
        debug_print("give %s the bits %o error, errno is %d\n", name.c_str(), static_cast<unsigned>(bits), err);
    for (;;) {
        const ssize_t n = read_some(from, buffer.data(), buffer.size());
        if (n < 0) {
            result = failure(path, errno);
            break;
        }
        if (n == 0) {
            if (!sync_file(to))
                result = failure(name, errno);
            break;
        }
        if (!write_all(to, buffer.data(), static_cast<std::size_t>(n))) {
            result = failure(name, errno);
            break;
        }
    }
    if (::close(to) != 0 && result)
        result = failure(name, errno);
    if (!result)
        ::unlink(name.c_str());
    return result;
}

// Whether the files hold the same bytes.
bool same_bytes(int a, int b)
{
    std::vector<char> left(1 << 16), right(1 << 16);
    for (;;) {
        const ssize_t n = read_some(a, left.data(), left.size());
        if (n < 0)
            return false;
        std::size_t have = 0;
        while (have < static_cast<std::size_t>(n)) {
            const ssize_t m = read_some(b, right.data() + have, static_cast<std::size_t>(n) - have);
            if (m <= 0)
                return false;
            have += static_cast<std::size_t>(m);
        }
        if (std::memcmp(left.data(), right.data(), have) != 0)
            return false;
        if (n == 0) {
            char extra;
            return read_some(b, &extra, 1) == 0;
        }
    }
}

// Opens a regular file for reading; -1 for anything else, a pipe too, which is not waited on for
// a writer. A kept copy is never a link.
int open_regular(const std::string& path, struct stat& st, bool followLink)
{
    return open_regular_file(path, st, followLink ? 0 : O_NOFOLLOW);
}

}  // namespace

std::string SetAside::text() const
{
    if (error == 0)
        return {};
    return failed + ": " + (notRegular ? std::string("not a regular file") : std::string(std::strerror(error)));
}

std::string set_aside_name(const std::string& path, std::time_t when)
{
    std::tm local {};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".bad-" + stamp;
    std::string name = base;
    for (int n = 2; exists(name); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

SetAside set_aside(const std::string& path, bool copy)
{
    const std::string name = set_aside_name(path, std::time(nullptr));
    SetAside result;
    if (copy) {
        // A pipe at the name is refused rather than waited on.
        struct stat st {};
        const int from = open_regular_file(path, st);
        if (from < 0) {
            const int error = errno;
            if (error != kNotRegularFile && error != EISDIR)
                return failure(path, error);
            result = failure(path, EINVAL);
            result.notRegular = true;
            return result;
        }
        result = copy_to(from, st.st_mode & 0777, path, name);
        ::close(from);
        if (!result)
            return result;
    } else if (::rename(path.c_str(), name.c_str()) != 0) {
        return failure(path, errno);
    }
    sync_folder(folder_of(name));
    result.name = name;
    return result;
}

std::string set_aside_copy_of(const std::string& path)
{
    struct stat st {};
    const int original = open_regular(path, st, true);
    if (original < 0)
        return {};
    // The copies are named as set_aside names them: the path as given, then ".bad-...".
    const std::string::size_type slash = path.rfind('/');
    const std::string folderPart = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string prefix = path.substr(folderPart.size()) + ".bad-";
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder_of(path).c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::string found;
    for (const std::string& name : names) {
        const std::string candidate = folderPart + name;
        struct stat kept {};
        const int fd = open_regular(candidate, kept, false);
        if (fd < 0)
            continue;
        const bool same = kept.st_size == st.st_size && ::lseek(original, 0, SEEK_SET) == 0 && same_bytes(original, fd);
        ::close(fd);
        if (same) {
            found = candidate;
            break;
        }
    }
    ::close(original);
    return found;
}

SetAside copy_aside(const std::string& path)
{
    SetAside kept;
    kept.name = set_aside_copy_of(path);
    if (!kept.name.empty())
        return kept;
    return set_aside(path, true);
}
