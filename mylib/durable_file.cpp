// Bringing written bytes and new or renamed names to stable storage, and rewriting a file in one step.
#include "durable_file.h"

#include "debug_print.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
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
// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMostLinks = 40;

std::string name_of(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".<name>.tessaly-": how the names of the work files of the file at `path` begin.
std::string work_prefix(const std::string& path)
{
    std::string prefix(".");
    prefix += name_of(path);
    prefix += kWorkTag;
    return prefix;
}

std::string in_folder(const std::string& folder, const std::string& name)
{
    return folder == "/" ? folder + name : folder + "/" + name;
}

// The file `path` ends at once its symbolic links are followed; it need not exist (a link may
// point at a name not made yet). `exists` and `mode` say whether it does and with what
// permission bits. 0, or an errno value.
int follow_links(const std::string& path, std::string& target, bool& exists, mode_t& mode)
{
    std::string at = path;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return errno;
            target = at;
            exists = false;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = at;
            exists = true;
            mode = st.st_mode & 07777;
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

}  // namespace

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
    bool exists = false;
    mode_t mode = 0;
    if (const int err = follow_links(path, m_target, exists, mode); err != 0)
        return err;
    // Created as any new file is, so a new file gets 0666 less the umask (and a folder's default
    // permissions); a file that is replaced hands its own bits on below.
    constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    std::string work;
    int fd = -1;
    if (documentedWorkSuffix) {
        work = m_target + documentedWorkSuffix;
        ::unlink(work.c_str());
        fd = ::open(work.c_str(), kCreate, 0666);
    } else {
        const std::string stem =
            in_folder(folder_of(m_target), work_prefix(m_target) + std::to_string(::getpid()) + "-");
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
    if (exists && ::fchmod(fd, mode) != 0) {
        // Some file systems keep no permission bits of their own and refuse to set them; that is
        // only a failure when the work file would not come out as the file it replaces.
        const int err = errno;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || (st.st_mode & 07777) != mode) {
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
    // fsync rather than fdatasync: the permission bits are part of what must reach the disk.
    while (err == 0 && ::fsync(m_fd) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EINVAL)
            err = errno;
        break;
    }
    if (::close(m_fd) != 0 && err == 0)
        err = errno;
    m_fd = -1;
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
    std::string target;
    bool exists = false;
    mode_t mode = 0;
    if (follow_links(path, target, exists, mode) != 0)
        return removed;
    const std::string folder = folder_of(target);
    const std::string prefix = work_prefix(target);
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
