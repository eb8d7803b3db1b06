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

// Connects, offers, waits for the answer and sends the blocks. Every wait ends at a cancel
// request; the socket is closed on every path.
SendOutcome send_file(const SendJob& job, Control& control, Events& events);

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
// temporary file removed. The socket is closed on every path. The temporary file is named
// "." + the start of the target's name + ".part-" + six characters, the start cut at a UTF-8
// character boundary so that the name fits the folder's longest name (pathconf _PC_NAME_MAX):
// every name the folder holds can be received.
ReceiveOutcome receive_file(const ReceiveJob& job, Control& control, Events& events);

// The answer to an offer; 0 or the socket routine's code.
int answer_offer(mylib_socket_t socket, bool accept);

// The texts of the transfer dialogs.
std::string send_message(SendOutcome outcome, const std::string& fileName);
std::string receive_message(ReceiveOutcome outcome, const std::string& fileName);
// "OK" for a completion or a cancel, "ERROR" for the rest.
std::string send_caption(SendOutcome outcome);
std::string receive_caption(ReceiveOutcome outcome);

}  // namespace transfer
