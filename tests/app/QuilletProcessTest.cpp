// The built program: a second start ends at once with 0, and SIGTERM ends the first in order.
#include "AppTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>

TEST(QuilletProcess, SecondStartEndsAndTermEndsTheFirst)
{
    TestHome home;
    TempDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("FENNIMO_HOME", QString::fromStdString(home.root()));
    env.insert("TESSALY_REGISTRY_DIR", QString::fromStdString(home.registryFolder()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(QUILLET_BINARY), {});
    ASSERT_TRUE(first.waitForStarted(5000));
    // The first instance listens for later starts and has built its frame.
    ASSERT_TRUE(waitFor([&] {
        bool listening = false;
        for (const auto& e : std::filesystem::directory_iterator(runtime.path()))
            listening = listening || e.path().extension() == ".sock";
        return listening && readFileBytes(home.path("conf/globalid")).size() == 4;
    }, 10000));
    EXPECT_TRUE(fileExists(home.path("data/baseline/default.cag")));

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(QUILLET_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(8000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(8000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}
