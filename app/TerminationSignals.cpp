// Self-pipe from the signal handlers to the event loop.
#include "TerminationSignals.h"

#include "debug_print.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes into end 0 and the event loop reads end 1. Both are -1 while nothing is set
// up. They are global because a signal handler cannot reach the object.
int g_pipe[2] = {-1, -1};
constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
// These hold the earlier actions, in the same order as Signals, so the destructor can put them
// back.
struct sigaction g_previous[3];

void on_signal(int signo)
{
    // Only async-signal-safe work here: one byte naming the signal.
    const int saved = errno;
    // Signal numbers fit in one byte, and the reader gets them back from that byte.
    const unsigned char byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] ssize_t n = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // Only the first object sets anything up. A later one leaves its notifier null and so watches
    // nothing.
    if (g_pipe[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        debug_print("termination signals not watched: errno %d\n", errno);
        return;
    }
    ::fcntl(g_pipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);

    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // Both ends are non-blocking, so this loop drains every pending byte and ends when the
        // pipe is empty. A handler facing a full buffer drops its byte instead of blocking.
        while (::read(g_pipe[1], &byte, 1) == 1)
            emit terminationRequested(byte);
    });

    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    // System calls that a signal interrupts are restarted rather than failing with EINTR.
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(Signals[i], &sa, &g_previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // The old actions are restored before the ends are closed, so no handler writes into a closed
    // descriptor.
    for (int i = 0; i < 3; ++i)
        ::sigaction(Signals[i], &g_previous[i], nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}
