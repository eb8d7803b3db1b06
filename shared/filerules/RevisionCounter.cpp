// The revision counter globalid: read, written and handed out under an advisory lock on the file itself.
#include "RevisionCounter.h"

#include "debug_print.h"
#include "durable_file.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// globalid is only ever written in place, never replaced, so its own inode is a stable lock.
// The file a thread holds exclusively inside with_revision_counter; reads and writes of that
// file from the same thread (from within `op`) must not wait for their own lock.
struct HeldCounter {
    bool active = false;
    dev_t dev = 0;
    ino_t ino = 0;
};
thread_local HeldCounter t_held;

class CounterFile {
public:
    // With O_CREAT in flags a missing file is made, and created() tells that this call made it.
    CounterFile(const std::string& path, int flags, int lockMode)
    {
        // Only a regular file is a counter: a pipe is not waited on, and a device is not opened,
        // let alone read as a number or written to as if it kept one. What is there is looked
        // at before it is opened, and the descriptor again below.
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && (m_error = replaceable_type(st.st_mode)) != 0)
            return;
        const int existing = (flags & ~O_CREAT) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        m_fd = ::open(path.c_str(), existing);
        if (m_fd < 0 && errno == ENOENT && (flags & O_CREAT)) {
            m_fd = ::open(path.c_str(), existing | O_CREAT | O_EXCL, 0666);
            if (m_fd >= 0)
                m_created = true;
            else if (errno == EEXIST)
                m_fd = ::open(path.c_str(), existing);   // made by another program meanwhile
        }
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        if (::fstat(m_fd, &st) != 0) {
            m_error = errno;
            return;
        }
        if ((m_error = replaceable_type(st.st_mode)) != 0)
            return;
        m_dev = st.st_dev;
        m_ino = st.st_ino;
        if (t_held.active && t_held.dev == m_dev && t_held.ino == m_ino)
            return;   // this thread holds the lock already
        while (::flock(m_fd, lockMode) != 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return;
        }
    }
    ~CounterFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CounterFile(const CounterFile&) = delete;
    CounterFile& operator=(const CounterFile&) = delete;

    int fd() const { return m_fd; }
    int error() const { return m_error; }
    bool created() const { return m_created; }
    dev_t dev() const { return m_dev; }
    ino_t ino() const { return m_ino; }

    // 0 and the value; ENODATA when the file holds fewer than 4 bytes (`got` says how many);
    // else an errno value.
    int read(int32_t& value, ssize_t* got = nullptr) const
    {
        unsigned char bytes[4];
        ssize_t n;
        do {
            n = ::pread(m_fd, bytes, sizeof bytes, 0);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            return errno;
        if (got)
            *got = n;
        if (n != 4)
            return ENODATA;
        uint32_t u = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                     uint32_t(bytes[3]) << 24;
        value = static_cast<int32_t>(u);
        return 0;
    }

    int write(int32_t value) const
    {
        uint32_t u = static_cast<uint32_t>(value);
        unsigned char bytes[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                  static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
        ssize_t n;
        do {
            n = ::pwrite(m_fd, bytes, sizeof bytes, 0);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            return errno;
        if (n != 4)
            return EIO;
        // A number is only handed out once the counter past it is on disk: after a crash the
        // counter never falls back below a number a stored version carries.
        return sync_file(m_fd) ? 0 : errno;
    }

private:
    int m_fd = -1;
    int m_error = 0;
    bool m_created = false;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};

}  // namespace

CounterStart create_global_id(const std::string& globalIdPath, const HighestStoredRevision& highestStored)
{
    CounterStart start;
    CounterFile file(globalIdPath, O_RDWR | O_CREAT, LOCK_EX);
    if (file.error()) {
        debug_print("open %s error, errno is %d\n", globalIdPath.c_str(), file.error());
        start.error = file.error();
        return start;
    }
    int32_t value = 0;
    ssize_t got = 0;
    int rc = file.read(value, &got);
    if (rc == 0 && value >= 1) {
        start.counter = value;
        return start;
    }
    if (rc != 0 && rc != ENODATA) {
        debug_print("read %s error, errno is %d\n", globalIdPath.c_str(), rc);
        start.error = rc;
        return start;
    }
    if (file.created()) {
        value = 1;   // the first start
    } else {
        // Starting again at 1 would hand out numbers that stored versions hold: the counter goes
        // on past the highest one, found while the lock keeps every hand-out waiting.
        int32_t highest = 0;
        rc = highestStored ? highestStored(highest) : 0;
        start.damaged = got != 0 || rc != 0 || highest > 0;
        if (rc != 0) {
            debug_print("%s is damaged and the stored revisions cannot be read, errno is %d\n",
                        globalIdPath.c_str(), rc);
            start.error = rc;
            return start;
        }
        value = highest < 1 ? 1 : highest == INT32_MAX ? INT32_MAX : highest + 1;
        debug_print("%s is damaged: the counter goes on at %d\n", globalIdPath.c_str(), value);
    }
    rc = file.write(value);
    if (rc != 0) {
        debug_print("write %s error, errno is %d\n", globalIdPath.c_str(), rc);
        start.error = rc;
        return start;
    }
    start.counter = value;
    return start;
}

int ReadGlobalId(const std::string& globalIdPath, int32_t& counter)
{
    CounterFile file(globalIdPath, O_RDONLY, LOCK_SH);
    if (file.error())
        return file.error();
    int32_t value = 0;
    int rc = file.read(value);
    if (rc == 0)
        counter = value;
    return rc;
}

int WriteGlobalId(const std::string& globalIdPath, int32_t value)
{
    CounterFile file(globalIdPath, O_WRONLY, LOCK_EX);
    if (file.error())
        return file.error();
    return file.write(value);
}

int with_revision_counter(const std::string& globalIdPath, const std::function<int(int32_t&)>& op, int32_t reserve)
{
    if (reserve < 1)
        reserve = 1;
    CounterFile file(globalIdPath, O_RDWR, LOCK_EX);
    if (file.error()) {
        debug_print("open %s error, errno is %d\n", globalIdPath.c_str(), file.error());
        return file.error();
    }
    int32_t counter = 0;
    int rc = file.read(counter);
    if (rc != 0) {
        debug_print("read %s error, errno is %d\n", globalIdPath.c_str(), rc);
        return rc;
    }
    // Below 1 the counter says nothing of the numbers handed out already: it is repaired from the
    // stores when a program starts, and nothing is handed out until then.
    if (counter < 1)
        return ENODATA;
    if (counter > INT32_MAX - reserve)
        return EOVERFLOW;

    // The numbers past the ones reserved are written, and synced, before the store call that
    // uses them: a process killed or a machine stopped in between wastes numbers but never
    // hands the same one out twice.
    const int32_t taken = counter;
    rc = file.write(taken + reserve);
    if (rc != 0) {
        debug_print("write %s error, errno is %d\n", globalIdPath.c_str(), rc);
        return rc;
    }

    int result;
    {
        struct Held {
            HeldCounter saved = t_held;
            ~Held() { t_held = saved; }
        } held;
        t_held = HeldCounter{true, file.dev(), file.ino()};
        result = op(counter);
    }

    // A call that used fewer numbers than it reserved gives the rest back; one that used more
    // writes what it used.
    if (counter != taken + reserve) {
        rc = file.write(counter);
        if (rc != 0) {
            debug_print("write %s error, errno is %d\n", globalIdPath.c_str(), rc);
            return counter == taken ? result : rc;
        }
    }
    return result;
}

std::string counter_failure_text(int error)
{
    switch (error) {
    case EOVERFLOW:
        return "The revision counter is used up: no more revision numbers can be handed out!";
    case ENODATA:
        return "The revision counter is damaged: it is repaired at a start that can read every listed database!";
    default:
        return "The revision counter cannot be read!";
    }
}
