// Writes the stand-in opener as a shell script and swaps PATH for the test's lifetime.
#include "FakeDesktopOpener.h"

#include <sys/stat.h>

FakeDesktopOpener::FakeDesktopOpener(int exitCode, const std::string& errorLine, bool present)
{
    if (present) {
        const std::string script = m_dir.file("xdg-open");
        writeFileBytes(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + m_dir.file("target") + "'\nprintf '%s\\n' '" +
                                   errorLine + "' >&2\nexit " + std::to_string(exitCode) + "\n");
        ::chmod(script.c_str(), 0755);
    }
    // Only the stand-in's folder, so a real xdg-open is never found; the script needs nothing else.
    m_path.set(m_dir.path());
}

FakeDesktopOpener::~FakeDesktopOpener() = default;

std::string FakeDesktopOpener::target() const
{
    return readFileBytes(m_dir.file("target"));
}
