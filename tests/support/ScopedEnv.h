// Sets (or with nullopt removes) an environment variable for one scope and puts the old value back
// when the scope ends, also when a failed assertion leaves the test early.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        set(std::move(value));
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // Changes the value within the same scope; the value from before the scope still comes back.
    void set(std::optional<std::string> value)
    {
        if (value)
            ::setenv(m_name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    // The value from before the scope, if there was one.
    const std::optional<std::string>& previous() const { return m_old; }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};
