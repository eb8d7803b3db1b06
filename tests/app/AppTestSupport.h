// Shared pieces of the main program's tests: environment overrides and a prepared home folder.
#pragma once
#include "TempDir.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Sets (or with nullopt removes) an environment variable and puts the old value back at the end.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A home folder laid out as an installation leaves it, with its own registry folder.
class TestHome {
public:
    TestHome();
    const std::string& root() const { return m_home.path(); }
    std::string path(const std::string& relative) const { return m_home.file(relative); }
    const std::string& registryFolder() const { return m_registry.path(); }
    // A folder outside the home, for extra databases.
    std::string makeFolder(const std::string& name) const;
    void writeConf(const std::string& name, const std::string& text) const;

private:
    TempDir m_home;
    TempDir m_registry;
    TempDir m_elsewhere;
};

// Runs the event loop until `done` holds or `timeoutMs` passed; returns `done()`.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 3000);
