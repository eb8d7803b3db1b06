// Environment overrides and test homes for the main program's tests.
#include "AppTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <cstdlib>
#include <filesystem>

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
{
    if (const char* old = std::getenv(name))
        m_old = old;
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

TestHome::TestHome()
{
    for (const char* dir : {"bin", "conf"})
        std::filesystem::create_directories(m_home.file(dir));
}

std::string TestHome::makeFolder(const std::string& name) const
{
    const std::string p = m_elsewhere.file(name);
    std::filesystem::create_directories(p);
    return p;
}

void TestHome::writeConf(const std::string& name, const std::string& text) const
{
    writeFileBytes(m_home.file("conf/" + name), text);
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}
