// A program's start to its first window, measured from outside on an X server of the benchmark's
// own: Xvfb on a free display, watched through the X protocol for the first top-level window
// mapped, so that neither program measured is changed for it.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

struct xcb_connection_t;

namespace bench {

// One start of a program to its first window.
struct WindowRun {
    double seconds = -1.0;    // from the fork to the MapNotify of its first top-level window; negative on failure
    double rssMiB = 0.0;      // the program's VmRSS at that moment
    double hwmMiB = 0.0;      // and its VmHWM
    int sharedObjects = 0;    // shared objects it had mapped then, the loader and plug-ins included
    std::string window;       // the window's title and size, "Tessaly" 1000x700
    std::string error;        // why the run failed
};

class XvfbDisplay {
public:
    // Starts Xvfb on the first free display number (-displayfd, no TCP) and connects to it; ok()
    // tells whether it worked.
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool ok() const { return m_connection != nullptr; }
    const std::string& error() const { return m_error; }
    const std::string& name() const { return m_name; }  // ":<number>"

    // Starts `argv` (argv[0] a path) with the environment `env` ("NAME=value" each; DISPLAY should
    // name this display), its output thrown away, and waits up to `timeoutSeconds` for the first
    // top-level window it maps (windows that bypass the window manager, such as pop-ups, do not
    // count). The program is then stopped, measured, and ended with SIGTERM (SIGKILL when it has
    // not ended after 20 seconds); its orderly end is not timed.
    WindowRun startToWindow(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                            double timeoutSeconds = 60.0);

private:
    void drainEvents();
    bool windowOf(unsigned window, pid_t pid, std::string& description);

    pid_t m_server = -1;
    std::string m_name;
    std::string m_error;
    ::xcb_connection_t* m_connection = nullptr;
    unsigned m_root = 0;
    unsigned m_pidAtom = 0;
    unsigned m_nameAtom = 0;
    unsigned m_utf8Atom = 0;
};

// The environment of this process with the given variables replaced (or added) and `removed` taken
// out: "NAME=value" strings for XvfbDisplay::startToWindow.
std::vector<std::string> environment_with(const std::vector<std::string>& replaced,
                                          const std::vector<std::string>& removed = {});

}  // namespace bench
