// Xvfb of the benchmark's own, and a program's start to its first top-level window watched on it:
// the root window's SubstructureNotify events tell when a child of the root is mapped.
#include "WindowStart.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// The process's own environment, which environment_with copies from.
extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point begin)
{
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Waits up to `seconds` for the child to end; true when it has (and has been reaped).
bool reaped(pid_t pid, double seconds)
{
    const auto begin = Clock::now();
    for (;;) {
        int status = 0;
        // WNOHANG makes this a poll repeated every 2 ms. ECHILD means the child has already been
        // reaped, so it also counts as ended.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        if (since(begin) >= seconds)
            return false;
        ::usleep(2000);
    }
}

// Ends a child: SIGTERM (and SIGCONT, should it be stopped), then SIGKILL after `grace` seconds.
void end_child(pid_t pid, double grace)
{
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    // When the child is still alive after `grace`, SIGKILL follows and the wait continues for up
    // to 10 more seconds.
    if (!reaped(pid, grace)) {
        ::kill(pid, SIGKILL);
        reaped(pid, 10.0);
    }
}

// A "VmRSS:" or "VmHWM:" line of /proc/<pid>/status, in MiB.
double status_mib(const std::string& status, const char* field)
{
    const size_t at = status.find(field);
    // The value after the field name is in kB and comes back in MiB: "VmRSS:   51200 kB" gives
    // 50.0. A missing field gives 0.
    return at == std::string::npos ? 0.0 : std::strtod(status.c_str() + at + std::strlen(field), nullptr) / 1024.0;
}

// The shared objects a process has mapped: distinct mapped files named *.so or *.so.<version>.
int shared_objects(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> objects;
    std::string line;
    while (std::getline(maps, line)) {
        // The path starts at the first slash, so anonymous mappings without one are skipped.
        const size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        const size_t so = path.rfind(".so");
        // Accepts names ending in ".so" or continuing with a dot, so "libc.so.6" counts and
        // "x.socket" does not. The set counts a file mapped several times once.
        if (so != std::string::npos && (so + 3 == path.size() || path[so + 3] == '.'))
            objects.insert(path);
    }
    return static_cast<int>(objects.size());
}

std::vector<char*> pointers(const std::vector<std::string>& strings)
{
    // The pointers point into `strings` and stay valid only while it lives unchanged. The trailing
    // null ends the array, as execve requires.
    std::vector<char*> out;
    for (const std::string& s : strings)
        out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    // A failed request gives XCB_ATOM_NONE, and freeing the null reply does nothing.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

}  // namespace

XvfbDisplay::XvfbDisplay()
{
    int fds[2];
    if (::pipe(fds) != 0) {
        m_error = "pipe failed";
        return;
    }
    // The write end's number is passed to Xvfb as text. The child inherits the descriptor across
    // exec.
    const std::string fd = std::to_string(fds[1]);
    m_server = ::fork();
    if (m_server < 0) {
        m_error = "fork failed";
        return;
    }
    if (m_server == 0) {
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        // Its own process group, so that a terminal's signals reach the benchmark, which ends it.
        ::setpgid(0, 0);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
                 "1280x1024x24", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the number of the display it took once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto begin = Clock::now();
    // Reads until a newline arrives or 30 seconds pass. A read of 0 means Xvfb closed the pipe or
    // exited, which ends the wait early.
    while (number.find('\n') == std::string::npos && since(begin) < 30.0) {
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        char buffer[32];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    // Without a newline, m_connection stays null and ok() is false.
    if (number.find('\n') == std::string::npos) {
        m_error = "Xvfb did not start (is the xvfb package installed?)";
        return;
    }
    // "1\n" gives ":1".
    m_name = ":" + number.substr(0, number.find('\n'));

    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(m_name.c_str(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        m_error = "cannot connect to Xvfb on " + m_name;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps the iterator to the screen that xcb_connect chose.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The checked request reports a failure here. With SubstructureNotify selected, the MapNotify
    // of every child of the root reaches this connection.
    if (xcb_generic_error_t* e = xcb_request_check(c, xcb_change_window_attributes_checked(c, m_root, XCB_CW_EVENT_MASK, &mask))) {
        std::free(e);
        xcb_disconnect(c);
        m_error = "cannot watch the root window of " + m_name;
        return;
    }
    m_pidAtom = intern(c, "_NET_WM_PID");
    m_nameAtom = intern(c, "_NET_WM_NAME");
    m_utf8Atom = intern(c, "UTF8_STRING");
    // Set only after every step has succeeded, so ok() is true only then.
    m_connection = c;
}

XvfbDisplay::~XvfbDisplay()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    // m_server is positive only when the fork succeeded.
    if (m_server > 0)
        end_child(m_server, 10.0);
}

void XvfbDisplay::drainEvents()
{
    // A round trip first: every event of an earlier program has then arrived.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    // Drops every leftover event, so a MapNotify from an earlier run cannot be mistaken for this
    // one.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
        std::free(event);
}

bool XvfbDisplay::windowOf(unsigned window, pid_t pid, std::string& description)
{
    xcb_connection_t* c = m_connection;
    // All three requests go out before any reply is awaited, costing one round trip. A value of
    // exactly 4 bytes is one CARDINAL, the pid.
    const xcb_get_property_cookie_t pidCookie = xcb_get_property(c, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    const xcb_get_property_cookie_t nameCookie = xcb_get_property(c, 0, window, m_nameAtom, m_utf8Atom, 0, 256);
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, window);
    bool ours = true;  // a window that names no process is taken to be the one program's started
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, pidCookie, nullptr)) {
        if (xcb_get_property_value_length(reply) == 4)
            ours = *static_cast<const uint32_t*>(xcb_get_property_value(reply)) == static_cast<uint32_t>(pid);
        std::free(reply);
    }
    std::ostringstream text;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, nameCookie, nullptr)) {
        // The description reads like "\"Title\" 1000x700". A missing name or geometry leaves that
        // part out.
        text << '"'
             << std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                            static_cast<size_t>(xcb_get_property_value_length(reply)))
             << "\" ";
        std::free(reply);
    }
    if (xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, geometryCookie, nullptr)) {
        text << reply->width << 'x' << reply->height;
        std::free(reply);
    }
    description = text.str();
    return ours;
}

WindowRun XvfbDisplay::startToWindow(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                     double timeoutSeconds)
{
    WindowRun run;
    if (!ok() || argv.empty()) {
        run.error = ok() ? "nothing to start" : m_error;
        return run;
    }
    // Clears the queue before the fork, so only this program's events are seen.
    drainEvents();
    // The arrays are built before the fork, so the child only redirects output and execs. execve
    // does not search PATH, so argv[0] must be a path.
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(env);
    const int fd = xcb_get_file_descriptor(m_connection);

    // The clock starts before the fork, so the fork and exec are counted.
    const auto begin = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        run.error = "fork failed";
        return run;
    }
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::close(fd);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }

    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
        if (!event) {
            if (xcb_connection_has_error(m_connection)) {
                run.error = "the connection to Xvfb broke";
                break;
            }
            int status = 0;
            // The child has been reaped here, so it returns without calling end_child.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                run.error = argv[0] + " ended before it showed a window";
                return run;
            }
            if (since(begin) > timeoutSeconds) {
                run.error = argv[0] + " showed no window in time";
                break;
            }
            // Waits at most 20 ms on the connection, so an event wakes the loop early.
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 20);
            continue;
        }
        // Masking with 0x7f drops the bit that marks events sent by SendEvent.
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        const xcb_window_t window = mapped ? map->window : 0;
        // Override-redirect windows, such as menus and pop-ups, bypass the window manager and are
        // skipped.
        const bool popup = mapped && map->override_redirect;
        std::free(event);
        if (!mapped || popup)
            continue;
        const double took = since(begin);
        // Stopped before it is looked at, so that its memory is that of the moment its window came.
        ::kill(pid, SIGSTOP);
        int status = 0;
        // WUNTRACED waits until the SIGSTOP has taken effect. Any other outcome means the child
        // ended.
        if (::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) {
            run.error = argv[0] + " ended as its window came";
            return run;
        }
        std::string description;
        // A window belonging to another process: the child is resumed and the wait continues.
        if (!windowOf(window, pid, description)) {
            ::kill(pid, SIGCONT);
            continue;
        }
        // Read while the child is stopped, so the memory figures match the moment of the map.
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        run.seconds = took;
        run.rssMiB = status_mib(text, "VmRSS:");
        run.hwmMiB = status_mib(text, "VmHWM:");
        run.sharedObjects = shared_objects(pid);
        run.window = description;
        break;
    }
    // Reached after a measurement, a timeout or a broken connection, and it ends the child in each
    // case.
    end_child(pid, 20.0);
    return run;
}

std::vector<std::string> environment_with(const std::vector<std::string>& replaced,
                                          const std::vector<std::string>& removed)
{
    // An entry without '=' is all name.
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    // Names from `replaced` are dropped too, so each replaced variable appears once, at the end.
    // {"DISPLAY=:1"} drops any inherited DISPLAY and appends ":1".
    std::set<std::string> dropped(removed.begin(), removed.end());
    for (const std::string& entry : replaced)
        dropped.insert(nameOf(entry));
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e)
        if (!dropped.count(nameOf(*e)))
            out.push_back(*e);
    out.insert(out.end(), replaced.begin(), replaced.end());
    return out;
}

}  // namespace bench
