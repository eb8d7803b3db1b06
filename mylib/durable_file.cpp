// Bringing written bytes and new or renamed names to stable storage, and rewriting a file in one step.
#include "durable_file.h"

#include "debug_print.h"
#include "utf8_cut.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What follows the file's name in the name of a work file of FileReplacement.
constexpr std::string_view kWorkTag = ".tessaly-";
constexpr std::size_t kUniqueLength = 6;
constexpr std::string_view kUniqueChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Room kept in a work file's name for the process number: the digits of the largest one there
// can be, so that whether a name fits never hangs on the number this run happens to have.
constexpr std::size_t kMostProcessDigits = 10;
// What a work file's name holds besides the file's own name: the leading dot, the tag, the
// process number, the dash and the letters.
constexpr std::size_t kWorkNameOverhead = 1 + kWorkTag.size() + kMostProcessDigits + 1 + kUniqueLength;
// A UTF-8 character is at most this long; a cut that would go back further is not in UTF-8.
constexpr std::size_t kLongestCharacter = 4;
// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMostLinks = 40;

std::string name_of(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The longest name the folder takes; NAME_MAX when the system does not say.
std::size_t name_limit(const std::string& folder)
{
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : std::size_t{NAME_MAX};
}

// ".<name>.tessaly-": how the names of the work files of the file at `path` begin. The file's
// name is cut so that the whole work file's name fits the folder's limit: a file with a name
// near the limit is saved like any other. The cut keeps whole UTF-8 characters where the name
// is UTF-8.
std::string work_prefix(const std::string& path, std::size_t nameLimit)
{
    std::string name = name_of(path);
    const std::size_t room = nameLimit > kWorkNameOverhead ? nameLimit - kWorkNameOverhead : 0;
    if (name.size() > room) {
        std::size_t keep = utf8_cut_size(name.data(), name.size(), room);
        if (room - keep >= kLongestCharacter)
            keep = room;
        name.resize(keep);
    }
    std::string prefix(".");
    prefix += name;
    prefix += kWorkTag;
    return prefix;
}

std::string in_folder(const std::string& folder, const std::string& name)
{
    return folder == "/" ? folder + name : folder + "/" + name;
}

// The file a path ends at once its symbolic links are followed; it need not exist (a link may
// point at a name not made yet).
struct LinkEnd {
    std::string path;
    bool exists = false;
    mode_t mode = 0;            // its type and permission bits, when it exists
    bool throughLink = false;   // the path given is a symbolic link
};

// 0, or an errno value.
int follow_links(const std::string& path, LinkEnd& end)
{
    std::string at = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return errno;
            end.path = at;
            end.exists = false;
            end.throughLink = links > 0;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            end.path = at;
            end.exists = true;
            end.mode = st.st_mode;
            end.throughLink = links > 0;
            return 0;
        }
        char text[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), text, sizeof text);
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) == sizeof text)
            return ENAMETOOLONG;
        const std::string to(text, static_cast<std::size_t>(n));
        at = to.starts_with('/') ? to : in_folder(folder_of(at), to);
    }
    return ELOOP;
}

// kUniqueLength letters or digits that differ from one call to the next.
std::string unique_letters()
{
    unsigned char raw[kUniqueLength];
    if (::getrandom(raw, sizeof raw, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof raw)) {
        static std::atomic<unsigned long long> calls{0};
        unsigned long long mix = static_cast<unsigned long long>(
                                     std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                 (calls.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
        for (unsigned char& byte : raw) {
            byte = static_cast<unsigned char>(mix);
            mix = (mix >> 8) | (mix << 56);
        }
    }
    std::string letters;
    for (unsigned char byte : raw)
        letters += kUniqueChars[byte % kUniqueChars.size()];
    return letters;
}

// The process number in a work file's name after ".<file name>.tessaly-", when the rest of the
// name is exactly what FileReplacement writes there; -1 otherwise.
long long work_file_process(std::string_view rest)
{
    const std::string_view::size_type dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 10 || rest.size() != dash + 1 + kUniqueLength)
        return -1;
    long long pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9')
            return -1;
        pid = pid * 10 + (c - '0');
    }
    for (char c : rest.substr(dash + 1)) {
        if (kUniqueChars.find(c) == std::string_view::npos)
            return -1;
    }
    return pid;
}

// Runs `sync` (fdatasync or fsync) on fd until no signal cuts it short; a file system that
// cannot sync at all (EINVAL) counts as synced.
bool sync_with(int (*sync)(int), int fd)
{
    while (sync(fd) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EINVAL;
    }
    return true;
}

}  // namespace

bool sync_file(int fd) { return sync_with(::fdatasync, fd); }

bool sync_whole_file(int fd) { return sync_with(::fsync, fd); }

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

int replaceable_type(mode_t mode)
{
    if (S_ISREG(mode))
        return 0;
    return S_ISDIR(mode) ? EISDIR : kNotRegularFile;
}

int take_permission_bits(int fd, mode_t bits)
{
    if (::fchmod(fd, bits) == 0)
        return 0;
    // Some file systems keep no permission bits of their own and refuse to set them; that is
    // only a failure when the work file would not come out as the file it replaces.
    // A refusal that reads as kNotRegularFile would blame the file; it is the file system's.
    const int err = errno == kNotRegularFile ? EPERM : errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (st.st_mode & 07777) != bits)
        return err;
    return 0;
}

std::string replacement_error_text(int error)
{
    return error == kNotRegularFile ? std::string("not a regular file") : std::string(std::strerror(error));
}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_work.empty())
        ::unlink(m_work.c_str());
    m_fd = -1;
    m_work.clear();
}

int FileReplacement::open(const std::string& path, const char* documentedWorkSuffix)
{
    discard();
    m_error = 0;
    LinkEnd end;
    if (const int err = follow_links(path, end); err != 0)
        return err;
    if (end.exists) {
        if (const int err = replaceable_type(end.mode); err != 0)
            return err;
    }
    m_target = end.path;
    // Created as any new file is, so a new file gets 0666 less the umask (and a folder's default
    // permissions); a file that is replaced hands its own bits on below.
    constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    std::string work;
    int fd = -1;
    // The name the format gives its work file is the program's only beside the file the format
    // names; beside a file a link leads to, it may well be one of the user's own.
    if (documentedWorkSuffix && !end.throughLink) {
        work = m_target + documentedWorkSuffix;
        ::unlink(work.c_str());
        fd = ::open(work.c_str(), kCreate, 0666);
    } else {
        const std::string folder = folder_of(m_target);
        const std::string stem =
            in_folder(folder, work_prefix(m_target, name_limit(folder)) + std::to_string(::getpid()) + "-");
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            work = stem + unique_letters();
            fd = ::open(work.c_str(), kCreate, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd < 0)
        return errno;
    m_fd = fd;
    m_work = work;
    if (end.exists) {
        if (const int err = take_permission_bits(fd, end.mode & 07777); err != 0) {
            discard();
            return err;
        }
    }
    return 0;
}

void FileReplacement::write(std::string_view bytes)
{
    if (m_fd < 0 || m_error != 0)
        return;
    if (!write_all(m_fd, bytes.data(), bytes.size()))
        m_error = errno != 0 ? errno : EIO;
}

int FileReplacement::commit()
{
    if (m_fd < 0)
        return m_error != 0 ? m_error : EBADF;
    int err = m_error;
    // The whole file rather than its bytes: the permission bits are part of what must reach the disk.
    if (err == 0 && !sync_whole_file(m_fd))
        err = errno;
    if (::close(m_fd) != 0 && err == 0)
        err = errno;
    m_fd = -1;
    // What is at the name now is what the rename takes away: a device or a pipe put there since
    // open() is left as it is too.
    struct stat st {};
    if (err == 0 && ::lstat(m_target.c_str(), &st) == 0)
        err = replaceable_type(st.st_mode);
    if (err == 0 && ::rename(m_work.c_str(), m_target.c_str()) != 0)
        err = errno;
    if (err != 0) {
        debug_print("replace %s error, errno is %d\n", m_target.c_str(), err);
        discard();
        return err;
    }
    m_work.clear();
    // The rename reaches the disk with the folder that holds the name.
    if (!sync_folder(folder_of(m_target)))
        debug_print("sync folder of %s error, errno is %d\n", m_target.c_str(), errno);
    return 0;
}

int replace_file_bytes(const std::string& path, std::string_view bytes, const char* documentedWorkSuffix)
{
    FileReplacement file;
    if (const int err = file.open(path, documentedWorkSuffix); err != 0)
        return err;
    file.write(bytes);
    return file.commit();
}

std::vector<std::string> remove_stale_work_files(const std::string& path, std::time_t now)
{
    std::vector<std::string> removed;
    LinkEnd end;
    if (follow_links(path, end) != 0)
        return removed;
    const std::string folder = folder_of(end.path);
    const std::string prefix = work_prefix(end.path, name_limit(folder));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return removed;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix))
            continue;
        const long long pid = work_file_process(name.substr(prefix.size()));
        if (pid < 0)
            continue;
        const std::string full = in_folder(folder, std::string(name));
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const bool running = pid > 0 && pid <= INT_MAX && pid != ::getpid() &&
                             (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
        if (running && now - st.st_mtime < kStaleWorkFileAge)
            continue;
        if (::unlink(full.c_str()) == 0)
            removed.push_back(full);
        else
            debug_print("remove stale %s error, errno is %d\n", full.c_str(), errno);
    }
    ::closedir(dir);
    return removed;
}
