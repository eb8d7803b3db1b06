// Sending a file to a peer and receiving one: the offer, its answer and the raw 10240-byte blocks.
#pragma once
#include "im_packet.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace transfer {

constexpr int BlockSize = 10240;
constexpr mylib_timeout_t Timeout = IM_TIMEOUT;    // connect, answer, and each block: 30 s
constexpr int Cancelled = 3001;                    // a wait ended by a cancel request

// The state word a dialog shares with its thread.
enum State : int { Idle = 0, Running = 1, CancelRequested = 2, Finished = 4 };

// The number of progress steps of a file: its full blocks and the remainder, if any.
int block_count(int64_t length);

// A name a peer offers, made safe to show and to save under: only its last path part (after '/'
// or '\'), without control characters; "", "." and ".." become "received-file".
std::string safe_file_name(const std::string& offered);

// A dialog's state word and a wake-up that ends any wait of its thread at once.
class Control {
public:
    Control();
    ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    int state() const { return m_state.load(); }
    // Running starts a new run: an earlier cancel's wake-up is spent.
    void setState(int s);
    // Running becomes CancelRequested and the thread's wait ends; other states stay.
    void requestCancel();
    bool cancelRequested() const { return state() == CancelRequested; }
    int wakeDescriptor() const { return m_wake; }

private:
    std::atomic<int> m_state{Idle};
    int m_wake = -1;
};

// What a transfer thread reports while it runs; called on that thread.
class Events {
public:
    virtual ~Events() = default;
    virtual void waitingForAnswer(bool /*waiting*/) {}
    virtual void progressRange(int /*blocks*/) {}
    virtual void progress(int /*block*/) {}
};

// Reads `size` bytes at `offset` of the file being sent into `buffer`; 0 or an error number.
using ByteSource = std::function<int(int64_t offset, char* buffer, int size)>;

struct SendJob {
    std::string address;          // the recipient's dotted address
    int port = IM_TCP_PORT;
    std::string userName;         // the sending user's own name
    std::string fileName;
    int32_t length = 0;
    ByteSource source;
};

enum class SendOutcome {
    Completed,   // "file <name> completely sended!"
    Rejected,    // "the operation of sending file has been rejected!"; the dialog stays
    Cancelled,   // "send operation has been canceled!"
    Failed,      // "file <name> send error!"
    Silent,      // an answer of another type: closed without a message
};

// Connects, offers, waits for the answer and sends the blocks; then waits until the receiver has
// acknowledged every byte (a close that leaves bytes unacknowledged came before the file was
// whole), and then a moment, at most about two seconds, for the reset by which a receiver that
// could not save the file tells so. The receiver's close, or no reset within that moment, is a
// completion: a receiver may close only once its user has read its own message. Every wait ends
// at a cancel request, which in that last moment does not undo the delivery; the socket is closed
// on every path. A send cancelled or failed once every byte is handed to the connection resets it,
// as bytes still on their way would otherwise reach the receiver whole. A failure's cause (a
// socket code or errno) goes to `error`, when given.
SendOutcome send_file(const SendJob& job, Control& control, Events& events, int* error = nullptr);

struct ReceiveJob {
    mylib_socket_t socket = MYLIB_INVALID_SOCKET;   // the accepted connection; closed by receive_file
    std::string fileName;                           // as shown
    int32_t length = 0;
    std::string target;                             // the path chosen to save under
};

enum class ReceiveOutcome {
    Completed,   // "file <name> completely received!"
    Cancelled,   // "receive operation has been canceled!"
    Failed,      // "receive file <name> error!"
};

// Receives the blocks into a temporary file beside the target and renames it over the target
// only when every byte arrived and was written; otherwise the target is untouched and the
// temporary file removed. Only a regular file is replaced, and the received file keeps its
// permission bits (a new file gets 0666 less the umask). The socket is closed on every path. The temporary file is named
// "." + the start of the target's name + ".part-" + six characters, the start cut at a UTF-8
// character boundary so that the name fits the folder's longest name (pathconf _PC_NAME_MAX):
// every name the folder holds can be received. A receive that fails or is cancelled after every
// byte was read resets the connection, so that the sender never takes it for a completion. A
// failure's cause (a socket code or errno) goes to `error`, when given.
ReceiveOutcome receive_file(const ReceiveJob& job, Control& control, Events& events, int* error = nullptr);

// Whether a received file can be saved at `target`, asked before an offer is accepted so that a
// refusal comes before any byte of the file: the name within the folder's longest name
// (pathconf _PC_NAME_MAX), the path and that of the partial file within PATH_MAX, the folder an
// existing, writable folder, and the target, when it is there, a regular file.
struct TargetCheck {
    int error = 0;        // 0, or the errno value the saving would meet
    std::string reason;   // the cause in words
    bool ok() const { return error == 0; }
};
TargetCheck check_target(const std::string& target);
// The text that refuses a target: "cannot save file <name>: <reason>".
std::string target_message(const std::string& fileName, const TargetCheck& check);

// The cause of a failure in words: a socket code of the transfer or an errno value; "" for 0.
std::string failure_reason(int error);

// The answer to an offer; 0 or the socket routine's code.
int answer_offer(mylib_socket_t socket, bool accept);

// The texts of the transfer dialogs; a failure with a known cause (`error`) names it on a line
// of its own.
std::string send_message(SendOutcome outcome, const std::string& fileName, int error = 0);
std::string receive_message(ReceiveOutcome outcome, const std::string& fileName, int error = 0);
// "OK" for a completion or a cancel, "ERROR" for the rest.
std::string send_caption(SendOutcome outcome);
std::string receive_caption(ReceiveOutcome outcome);

}  // namespace transfer
