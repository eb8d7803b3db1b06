// A stand-in for the desktop's xdg-open, put first on PATH for one test.
#pragma once
#include "ScopedEnv.h"
#include "TempDir.h"

#include <string>

class FakeDesktopOpener {
public:
    // The program writes its argument to a file, then `errorLine` to its error output, and ends
    // with `exitCode`. Without the program (`present` false) PATH holds no xdg-open at all.
    FakeDesktopOpener(int exitCode, const std::string& errorLine, bool present = true);
    ~FakeDesktopOpener();
    FakeDesktopOpener(const FakeDesktopOpener&) = delete;
    FakeDesktopOpener& operator=(const FakeDesktopOpener&) = delete;

    // The target the program was last started with; empty when it never ran.
    std::string target() const;

private:
    TempDir m_dir;
    ScopedEnv m_path{"PATH", std::nullopt};
};
