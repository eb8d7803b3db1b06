// The built program: it works from its program folder (also with a relative home), a second
// start ends at once with 0, and SIGTERM ends the first in order.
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
    // A home named relative to the folder the program starts in.
    const std::filesystem::path root(home.root());
    env.insert("FENNIMO_HOME", QString::fromStdString(root.filename().string()));
    env.insert("TESSALY_REGISTRY_DIR", QString::fromStdString(home.registryFolder()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));

    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(QString::fromStdString(root.parent_path().string()));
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
    // The running program works from its program folder.
    const std::filesystem::path cwd = "/proc/" + std::to_string(first.processId()) + "/cwd";
    EXPECT_EQ(std::filesystem::read_symlink(cwd), std::filesystem::canonical(home.path("bin")));

    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(QString::fromStdString(root.parent_path().string()));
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
