// The two ends of a file transfer over one TCP connection, with waits that a cancel ends at once.
#include "FileTransfer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace transfer {

namespace {

using Clock = std::chrono::steady_clock;

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// 0 when `fd` is ready, MYLIB_SOCKET_TIMED_OUT at the deadline, Cancelled when the wake-up came,
// otherwise errno.
int wait_ready(int fd, short events, int wake, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        const int r = ::poll(p, 2, static_cast<int>(left < 0 ? 0 : left));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (p[1].revents)
            return Cancelled;
        if (r == 0)
            return MYLIB_SOCKET_TIMED_OUT;
        return MYLIB_SOCKET_OK;   // ready, or an error the next call reports
    }
}

Clock::time_point deadline_after(mylib_timeout_t timeout)
{
    return Clock::now() + std::chrono::microseconds(timeout);
}

// The whole buffer out on a non-blocking socket within the time-out; never raises SIGPIPE.
int send_all(int fd, const char* data, size_t size, int wake, mylib_timeout_t timeout)
{
    const Clock::time_point deadline = deadline_after(timeout);
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return errno;
        if (const int w = wait_ready(fd, POLLOUT, wake, deadline); w != MYLIB_SOCKET_OK)
            return w;
    }
    return MYLIB_SOCKET_OK;
}

// Exactly `size` bytes from a non-blocking socket within the time-out.
int recv_all(int fd, char* buffer, size_t size, int wake, mylib_timeout_t timeout)
{
    const Clock::time_point deadline = deadline_after(timeout);
    while (size > 0) {
        const ssize_t n = ::recv(fd, buffer, size, 0);
        if (n > 0) {
            buffer += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n == 0)
            return MYLIB_SOCKET_PEER_CLOSED;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return errno;
        if (const int w = wait_ready(fd, POLLIN, wake, deadline); w != MYLIB_SOCKET_OK)
            return w;
    }
    return MYLIB_SOCKET_OK;
}

// A non-blocking connection to address:port within the time-out.
int connect_to(const std::string& address, int port, int wake, mylib_timeout_t timeout, Descriptor& out)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1)
        return MYLIB_SOCKET_NO_ADDRESS;
    out.reset(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (out.get() < 0)
        return MYLIB_SOCKET_CREATE_FAILED;
    if (::connect(out.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0)
        return MYLIB_SOCKET_OK;
    if (errno != EINPROGRESS && errno != EINTR)
        return errno;
    if (const int w = wait_ready(out.get(), POLLOUT, wake, deadline_after(timeout)); w != MYLIB_SOCKET_OK)
        return w;
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(out.get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0)
        return errno;
    return error;
}

// One packet of the offer's connection, read within the time-out.
int read_packet(int fd, int wake, im_packet& packet)
{
    std::vector<unsigned char> bytes(4);
    if (int rc = recv_all(fd, reinterpret_cast<char*>(bytes.data()), 4, wake, Timeout); rc != MYLIB_SOCKET_OK)
        return rc;
    const long size = im_tcp_packet_size(bytes.data(), bytes.size());
    if (size < static_cast<long>(IM_HEADER_SIZE))
        return -1;
    bytes.resize(static_cast<size_t>(size));
    if (int rc = recv_all(fd, reinterpret_cast<char*>(bytes.data()) + 4, bytes.size() - 4, wake, Timeout);
        rc != MYLIB_SOCKET_OK)
        return rc;
    return im_decode_tcp(bytes.data(), bytes.size(), &packet);
}

int write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// The permissions a newly created file gets in this process: 0666 less the umask.
mode_t new_file_mode()
{
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &mask) == 1)
                break;
        std::fclose(f);
    }
    return 0666 & ~mask;
}

// The permissions the received file gets at `target`: those of the regular file it replaces, so a
// private file stays private, or those of a new file when none is there. The set-user-ID,
// set-group-ID and sticky bits are not carried over to bytes a peer sent. 0, or the errno value
// that refuses the target: something other than a regular file is not replaced.
int mode_at(const std::string& target, mode_t& mode)
{
    struct stat st{};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return errno;
        mode = new_file_mode();
        return 0;
    }
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? EISDIR : EEXIST;
    mode = st.st_mode & 0777;
    return 0;
}

// The longest name, in bytes, that `folder` holds.
size_t name_max(const std::string& folder)
{
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return static_cast<size_t>(nameMax > 0 ? nameMax : NAME_MAX);   // unknown, or no limit
}

// A target path as its folder (ending in '/') and its name.
std::pair<std::string, std::string> split_target(const std::string& target)
{
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return {"./", target};
    return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

// The mkostemp pattern of the partial file beside `base` in `folder` (ending in '/'):
// "." + the start of `base` + ".part-XXXXXX", the start cut at a character boundary so that the
// name fits the longest name the folder holds; the rename then gives the full name.
std::string partial_pattern(const std::string& folder, const std::string& base)
{
    static const std::string suffix = ".part-XXXXXX";
    const size_t most = name_max(folder);
    const size_t room = most > 1 + suffix.size() ? most - 1 - suffix.size() : 0;
    size_t cut = std::min(base.size(), room);
    while (cut > 0 && cut < base.size() && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
        --cut;   // base[cut] continues a UTF-8 sequence: keep the whole sequence out
    return folder + "." + base.substr(0, cut) + suffix;
}

// How often the sender looks whether the receiver has acknowledged every byte sent.
constexpr std::chrono::milliseconds AcknowledgementLook{20};

// How long the sender waits, once the receiver has acknowledged every byte, for a reset that says
// the receiver could not save the file. A receiver that saves it closes the connection at once or
// only after its user has read its own "completely received!"; either way the file is taken.
constexpr std::chrono::milliseconds VerdictWait{2000};

// How long a cancel that comes while the last bytes are on their way waits for their
// acknowledgement: a receiver that has them all may delay its acknowledgement this long.
constexpr std::chrono::milliseconds AcknowledgementDelay{250};

// The bytes sent on `fd` that the receiver has not acknowledged yet; -1 when it cannot be told.
int unacknowledged(int fd)
{
    int bytes = 0;
    return ::ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : -1;
}

// Whether the receiver acknowledges every byte sent on `fd` within `time`.
bool acknowledged_within(int fd, std::chrono::milliseconds time)
{
    const Clock::time_point deadline = Clock::now() + time;
    for (int left = unacknowledged(fd); left != 0; left = unacknowledged(fd)) {
        if (left < 0 || Clock::now() >= deadline)
            return false;
        ::poll(nullptr, 0, static_cast<int>(AcknowledgementLook.count()));
    }
    return true;
}

// What the receiver did on `fd` that poll(2) reported: 0 for an orderly close, errno for a reset
// or another failure, EPROTO for bytes it should not have sent, and MYLIB_SOCKET_TIMED_OUT when
// there was nothing after all.
int receiver_act(int fd)
{
    char unexpected;
    for (;;) {
        const ssize_t n = ::recv(fd, &unexpected, 1, MSG_DONTWAIT);
        if (n == 0)
            return MYLIB_SOCKET_OK;
        if (n > 0)
            return EPROTO;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? MYLIB_SOCKET_TIMED_OUT : errno;
    }
}

// After the last byte. First every byte sent must reach the receiver: a close that leaves bytes
// unacknowledged came before the file was whole, a reset is a failure, and the wait ends after the
// usual time-out without any byte acknowledged, or at a cancel unless the acknowledgement of the
// last bytes follows within AcknowledgementDelay (the file is not delivered otherwise).
// Once every byte is acknowledged, the receiver resets the connection within a moment when it
// could not save the file; its close, or no word within VerdictWait, means it took the file, and a
// cancel in that moment does not undo a delivery.
int await_receiver(int fd, int wake)
{
    Clock::time_point deadline = deadline_after(Timeout);
    int left = unacknowledged(fd);
    while (left != 0) {
        const Clock::time_point look = std::min(deadline, Clock::now() + AcknowledgementLook);
        const int w = wait_ready(fd, POLLIN, wake, look);
        if (w == Cancelled)   // unless the receiver has every byte and has not yet said so
            return acknowledged_within(fd, AcknowledgementDelay) ? MYLIB_SOCKET_OK : Cancelled;
        if (w != MYLIB_SOCKET_OK && w != MYLIB_SOCKET_TIMED_OUT)
            return w;
        if (w == MYLIB_SOCKET_OK) {
            const int act = receiver_act(fd);
            if (act == MYLIB_SOCKET_OK)
                return unacknowledged(fd) > 0 ? MYLIB_SOCKET_PEER_CLOSED : MYLIB_SOCKET_OK;
            if (act != MYLIB_SOCKET_TIMED_OUT)
                return act;
        }
        const int now = unacknowledged(fd);
        if (now < 0)
            return errno;
        if (now < left)
            deadline = deadline_after(Timeout);   // the receiver is taking the bytes
        else if (Clock::now() >= deadline)
            return MYLIB_SOCKET_TIMED_OUT;
        left = now;
    }
    const int w = wait_ready(fd, POLLIN, wake, Clock::now() + VerdictWait);
    if (w == Cancelled || w == MYLIB_SOCKET_TIMED_OUT)
        return MYLIB_SOCKET_OK;
    if (w != MYLIB_SOCKET_OK)
        return w;
    const int act = receiver_act(fd);
    return act == MYLIB_SOCKET_TIMED_OUT ? MYLIB_SOCKET_OK : act;
}

// Makes the coming close of `fd` a reset: the peer then sees a failure, not an orderly end.
void reset_on_close(int fd)
{
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

// A failure's text with its cause, when known, on a line of its own.
std::string with_reason(const std::string& text, int error)
{
    return error == 0 ? text : text + "\n" + failure_reason(error);
}

}  // namespace

int block_count(int64_t length)
{
    return length <= 0 ? 0 : static_cast<int>((length + BlockSize - 1) / BlockSize);
}

std::string safe_file_name(const std::string& offered)
{
    const size_t slash = offered.find_last_of("/\\");
    std::string name;
    for (const char c : slash == std::string::npos ? offered : offered.substr(slash + 1))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            name.push_back(c);
    if (name.empty() || name == "." || name == "..")
        return "received-file";
    return name;
}

Control::Control() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Control::~Control()
{
    if (m_wake >= 0)
        ::close(m_wake);
}

void Control::setState(int s)
{
    if (s == Running) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(m_wake, &count, sizeof count);
    }
    m_state.store(s);
}

void Control::requestCancel()
{
    int running = Running;
    if (m_state.compare_exchange_strong(running, CancelRequested)) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
    }
}

namespace {

// The send itself; `cause` gets a failure's socket code or errno.
SendOutcome send_to_receiver(const SendJob& job, Control& control, Events& events, int& cause)
{
    const int wake = control.wakeDescriptor();
    auto failure = [&](int rc) {
        if (rc == Cancelled)
            return SendOutcome::Cancelled;
        cause = rc;
        return SendOutcome::Failed;
    };

    im_body body{};
    im_set_name(body, job.userName.data(), job.userName.size());
    im_set_ip(body, job.address.data(), job.address.size());
    im_set_content(body, job.fileName.data(), job.fileName.size());
    body.file_length = job.length;

    Descriptor socket;
    if (int rc = connect_to(job.address, job.port, wake, Timeout, socket); rc != MYLIB_SOCKET_OK)
        return failure(rc);
    unsigned char request[IM_MAX_PACKET];
    const size_t size = im_encode(IM_FILE_REQUEST, body, request);
    if (int rc = send_all(socket.get(), reinterpret_cast<char*>(request), size, wake, Timeout); rc != MYLIB_SOCKET_OK)
        return failure(rc);

    events.waitingForAnswer(true);
    im_packet answer{};
    const int rc = read_packet(socket.get(), wake, answer);
    events.waitingForAnswer(false);
    if (rc != 0)
        return failure(rc);
    if (answer.type != IM_FILE_ANSWER)
        return SendOutcome::Silent;
    if (static_cast<unsigned char>(answer.body.user_name[0]) != IM_ANSWER_ACCEPT)
        return SendOutcome::Rejected;

    const int blocks = block_count(job.length);
    events.progressRange(blocks);
    std::vector<char> buffer(BlockSize);
    for (int k = 1; k <= blocks; ++k) {
        if (control.cancelRequested())
            return SendOutcome::Cancelled;
        const int64_t offset = static_cast<int64_t>(k - 1) * BlockSize;
        const int n = static_cast<int>(std::min<int64_t>(BlockSize, job.length - offset));
        if (!job.source)
            return failure(EINVAL);
        if (int read = job.source(offset, buffer.data(), n); read != 0)
            return failure(read);
        if (int sent = send_all(socket.get(), buffer.data(), static_cast<size_t>(n), wake, Timeout);
            sent != MYLIB_SOCKET_OK)
            return failure(sent);
        // A cancel after the last block is left to the wait below, which tells whether the file
        // was delivered all the same.
        if (k < blocks && control.cancelRequested())
            return SendOutcome::Cancelled;
        events.progress(k);
    }
    // Every byte is handed to the connection, and an orderly close would still deliver the file
    // whole: a send that ends otherwise resets the connection, so that the receiver fails rather
    // than takes a file its sender was told is cancelled or not sent.
    if (int taken = await_receiver(socket.get(), wake); taken != MYLIB_SOCKET_OK) {
        reset_on_close(socket.get());
        return failure(taken);
    }
    return SendOutcome::Completed;
}

// The receive itself; `cause` gets a failure's socket code or errno, `bodyRead` whether every byte
// of the file was read from the connection.
ReceiveOutcome receive_into_target(const ReceiveJob& job, int socket, Control& control, Events& events, int& cause,
                                   bool& bodyRead)
{
    const int wake = control.wakeDescriptor();
    auto failure = [&](int rc) {
        if (rc == Cancelled)
            return ReceiveOutcome::Cancelled;
        cause = rc;
        return ReceiveOutcome::Failed;
    };
    if (job.length < 0 || job.target.empty())
        return failure(EINVAL);

    const auto [folder, base] = split_target(job.target);
    std::string temp = partial_pattern(folder, base);
    Descriptor file(::mkostemp(temp.data(), O_CLOEXEC));
    if (file.get() < 0)
        return failure(errno);
    // Whatever ends the receive before the rename removes the partial file.
    std::unique_ptr<std::string, void (*)(std::string*)> partial(&temp, [](std::string* p) { ::unlink(p->c_str()); });
    if (int rc = mylib_socket_set_nonblocking(socket, true); rc != MYLIB_SOCKET_OK)
        return failure(rc);

    const int blocks = block_count(job.length);
    events.progressRange(blocks);
    bodyRead = blocks == 0;
    std::vector<char> buffer(BlockSize);
    for (int k = 1; k <= blocks; ++k) {
        if (control.cancelRequested())
            return ReceiveOutcome::Cancelled;
        const int64_t offset = static_cast<int64_t>(k - 1) * BlockSize;
        const size_t n = static_cast<size_t>(std::min<int64_t>(BlockSize, job.length - offset));
        if (int rc = recv_all(socket, buffer.data(), n, wake, Timeout); rc != MYLIB_SOCKET_OK)
            return failure(rc);
        bodyRead = k == blocks;
        if (control.cancelRequested())
            return ReceiveOutcome::Cancelled;
        if (int rc = write_all(file.get(), buffer.data(), n); rc != 0)
            return failure(rc);
        events.progress(k);
    }
    // The permissions are those of what the rename replaces, read as late as can be; until then
    // the partial file is the user's alone.
    mode_t mode = 0;
    if (int rc = mode_at(job.target, mode); rc != 0)
        return failure(rc);
    if (::fchmod(file.get(), mode) != 0)
        return failure(errno);
    if (::close(file.release()) != 0)
        return failure(errno);
    if (::rename(temp.c_str(), job.target.c_str()) != 0)
        return failure(errno);
    partial.release();
    return ReceiveOutcome::Completed;
}

}  // namespace

SendOutcome send_file(const SendJob& job, Control& control, Events& events, int* error)
{
    int cause = 0;
    const SendOutcome outcome = send_to_receiver(job, control, events, cause);
    if (error)
        *error = outcome == SendOutcome::Failed ? cause : 0;
    return outcome;
}

ReceiveOutcome receive_file(const ReceiveJob& job, Control& control, Events& events, int* error)
{
    Descriptor socket(job.socket);
    int cause = 0;
    bool bodyRead = false;
    const ReceiveOutcome outcome = receive_into_target(job, socket.get(), control, events, cause, bodyRead);
    // Once every byte is read, an orderly close would tell the sender that the file was taken.
    // A receive that ends earlier closes as it always did: the sender then finds bytes of its
    // own unacknowledged, or the connection reset for the bytes left unread.
    if (outcome != ReceiveOutcome::Completed && bodyRead)
        reset_on_close(socket.get());
    if (error)
        *error = outcome == ReceiveOutcome::Failed ? cause : 0;
    return outcome;
}

TargetCheck check_target(const std::string& target)
{
    const auto [folder, base] = split_target(target);
    if (base.empty())
        return {EISDIR, "no file name is given"};
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0)
        return {errno, std::string("the folder cannot be used: ") + std::strerror(errno)};
    if (!S_ISDIR(st.st_mode))
        return {ENOTDIR, "the folder is not a folder"};
    if (const size_t most = name_max(folder); base.size() > most)
        return {ENAMETOOLONG, "the name is " + std::to_string(base.size()) + " bytes long; the folder holds names of at most "
                                  + std::to_string(most) + " bytes"};
    // The file first arrives under its partial name, which may make the longer path.
    const std::string partial = partial_pattern(folder, base);
    const size_t extra = partial.size() > target.size() ? partial.size() - target.size() : 0;
    if (const size_t most = PATH_MAX - 1 - extra; target.size() > most)
        return {ENAMETOOLONG, "the path is " + std::to_string(target.size()) + " bytes long; at most "
                                  + std::to_string(most) + " bytes are possible here"};
    if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return {EISDIR, "a folder of that name is there"};
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return {EEXIST, "something of that name is there that is not a regular file"};
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return {errno, std::string("the folder is not writable: ") + std::strerror(errno)};
    return {};
}

std::string target_message(const std::string& fileName, const TargetCheck& check)
{
    return "cannot save file " + fileName + ": " + check.reason;
}

std::string failure_reason(int error)
{
    switch (error) {
    case MYLIB_SOCKET_OK: return {};
    case MYLIB_SOCKET_PEER_CLOSED: return "the connection was closed";
    case MYLIB_SOCKET_TIMED_OUT: return "no response within 30 seconds";
    case MYLIB_SOCKET_CREATE_FAILED: return "no connection could be made";
    case MYLIB_SOCKET_CONNECT_FAILED: return "the connection failed";
    default: return std::strerror(error);
    }
}

int answer_offer(mylib_socket_t socket, bool accept)
{
    return send_file_answer(socket, accept ? IM_ANSWER_ACCEPT : IM_ANSWER_REJECT);
}

std::string send_message(SendOutcome outcome, const std::string& fileName, int error)
{
    switch (outcome) {
    case SendOutcome::Completed: return "file " + fileName + " completely sended!";
    case SendOutcome::Rejected: return "the operation of sending file has been rejected!";
    case SendOutcome::Cancelled: return "send operation has been canceled!";
    case SendOutcome::Failed: return with_reason("file " + fileName + " send error!", error);
    case SendOutcome::Silent: return {};
    }
    return {};
}

std::string receive_message(ReceiveOutcome outcome, const std::string& fileName, int error)
{
    switch (outcome) {
    case ReceiveOutcome::Completed: return "file " + fileName + " completely received!";
    case ReceiveOutcome::Cancelled: return "receive operation has been canceled!";
    case ReceiveOutcome::Failed: return with_reason("receive file " + fileName + " error!", error);
    }
    return {};
}

std::string send_caption(SendOutcome outcome)
{
    return outcome == SendOutcome::Completed || outcome == SendOutcome::Cancelled ? "OK" : "ERROR";
}

std::string receive_caption(ReceiveOutcome outcome)
{
    return outcome == ReceiveOutcome::Failed ? "ERROR" : "OK";
}

}  // namespace transfer
