// One instance per home folder and user: the second guard asks the first to raise its window.
#include "AppTestSupport.h"
#include "InstanceGuard.h"

#include <QString>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TEST(InstanceGuard, SecondGuardRaisesTheFirstAndTheLockIsFreedAtItsEnd)
{
    TempDir home, runtime;
    int raised = 0;
    {
        InstanceGuard first(q(home.path()), q(runtime.path()));
        QObject::connect(&first, &InstanceGuard::raiseRequested, [&] { ++raised; });
        // error() is printed only when acquire does not return First.
        ASSERT_EQ(first.acquire(), InstanceGuard::Result::First) << first.error().toStdString();

        InstanceGuard second(q(home.path()), q(runtime.path()));
        EXPECT_EQ(second.acquire(), InstanceGuard::Result::AlreadyRunning) << second.error().toStdString();
        // The raise request reaches first through the event loop, so the count is polled rather
        // than read at once.
        EXPECT_TRUE(waitFor([&] { return raised == 1; }));

        // Another home is another program.
        TempDir otherHome;
        // The same runtime folder with a different home still acquires, because the key depends on
        // the home.
        InstanceGuard other(q(otherHome.path()), q(runtime.path()));
        EXPECT_EQ(other.acquire(), InstanceGuard::Result::First);
        EXPECT_NE(other.key(), first.key());
    }
    InstanceGuard next(q(home.path()), q(runtime.path()));
    EXPECT_EQ(next.acquire(), InstanceGuard::Result::First);
    // Still 1: next acquiring as First raises nothing.
    EXPECT_EQ(raised, 1);
}

TEST(InstanceGuard, KeyFollowsTheCanonicalHome)
{
    TempDir dir, runtime;
    std::filesystem::create_directories(dir.file("home"));
    // A symlinked home given with a trailing slash must resolve to the same key as the real
    // folder.
    std::filesystem::create_directory_symlink(dir.file("home"), dir.file("link"));
    EXPECT_EQ(InstanceGuard(q(dir.file("home")), q(runtime.path())).key(),
              InstanceGuard(q(dir.file("link/")), q(runtime.path())).key());
}

TEST(InstanceGuard, StaleSocketOfAnEndedInstanceIsReplaced)
{
    TempDir home, runtime;
    // probe is built only to learn the server name; it never acquires.
    InstanceGuard probe(q(home.path()), q(runtime.path()));
    // A socket file left behind without a lock holder.
    writeFileBytes(probe.serverName().toStdString(), "");
    InstanceGuard guard(q(home.path()), q(runtime.path()));
    EXPECT_EQ(guard.acquire(), InstanceGuard::Result::First) << guard.error().toStdString();
}
