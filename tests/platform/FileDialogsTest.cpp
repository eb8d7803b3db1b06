// The start folders of the save and open dialogs: the user's documents folder (or home) at
// first, the folder last used in the same dialog afterwards, never the working folder.
#include "FileDialogs.h"
#include "ScopedEnv.h"
#include "ScriptedPrompt.h"
#include "TempDir.h"

#include <QDir>
#include <QSettings>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileDialogs::forgetAll();
        // The programs work in their own folder; no dialog may start there.
        std::filesystem::create_directories(m_user.path() + "/bin");
        m_oldWorkingFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_user.path() + "/bin");
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_oldWorkingFolder);
        FileDialogs::forgetAll();
    }
    QString user(const std::string& relative = {}) const
    {
        return QString::fromStdString(relative.empty() ? m_user.path() : m_user.path() + "/" + relative);
    }
    QString makeFolder(const std::string& relative) const
    {
        std::filesystem::create_directories(m_user.path() + "/" + relative);
        return user(relative);
    }

    TempDir m_user;
    ScopedEnv m_home{"HOME", m_user.path()};
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_user.path() + "/.config"};
    std::filesystem::path m_oldWorkingFolder;
    ScriptedPrompt m_prompt;
};

TEST_F(FileDialogsTest, StartInTheDocumentsFolderOrElseTheHome)
{
    // No documents folder yet: the home.
    EXPECT_EQ(FileDialogs::startFolder(QStringLiteral("save")), user());
    const QString documents = makeFolder("Documents");
    EXPECT_EQ(FileDialogs::startFolder(QStringLiteral("save")), documents);
    // The desktop's own name for the documents folder counts.
    const QString papers = makeFolder("Papers");
    std::filesystem::create_directories(m_user.path() + "/.config");
    std::ofstream(m_user.path() + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    EXPECT_EQ(FileDialogs::startFolder(QStringLiteral("save")), papers);
}

TEST_F(FileDialogsTest, EachDialogComesBackToItsOwnFolder)
{
    const QString documents = makeFolder("Documents");
    const QString reports = makeFolder("work/reports");
    const QString inbox = makeFolder("inbox");

    // The offered name stands in the start folder; only its last part is used.
    m_prompt.answerFile(reports + "/copy.doc");
    EXPECT_EQ(FileDialogs::saveFile(nullptr, QStringLiteral("save"), QStringLiteral("Save As"),
                                    QStringLiteral("../../bin/Stowlet"), QString()),
              reports + "/copy.doc");
    // Cancelled: the folder stays as it was.
    EXPECT_TRUE(FileDialogs::saveFile(nullptr, QStringLiteral("save"), QStringLiteral("Save As"),
                                      QStringLiteral("report.doc"), QString())
                    .isEmpty());
    m_prompt.answerFiles({inbox + "/a.txt", inbox + "/b.txt"});
    EXPECT_EQ(FileDialogs::openFiles(nullptr, QStringLiteral("open"), QStringLiteral("Open"), QString()).size(), 2);
    m_prompt.answerFile(inbox + "/c.txt");
    FileDialogs::openFile(nullptr, QStringLiteral("open"), QStringLiteral("Open"), QString());
    FileDialogs::openFile(nullptr, QStringLiteral("other"), QStringLiteral("Open"), QString());

    const QList<ScriptedPrompt::Call> calls = m_prompt.calls();
    ASSERT_EQ(calls.size(), 5);
    const QStringList expected = {documents + "/Stowlet", reports + "/report.doc", documents, inbox, documents};
    const QStringList kinds = {"saveFile", "saveFile", "openFiles", "openFile", "openFile"};
    for (int i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, kinds[i]) << i;
        EXPECT_EQ(calls[i].text, expected[i]) << i;
        EXPECT_FALSE(calls[i].text.startsWith(user("bin"))) << i;
    }

    // A remembered folder that is gone no longer counts.
    std::filesystem::remove_all(reports.toStdString());
    EXPECT_EQ(FileDialogs::startFolder(QStringLiteral("save")), documents);
    EXPECT_EQ(FileDialogs::startFolder(QStringLiteral("open")), inbox);
}

}  // namespace

// What Qt's file dialogs remember lies in the test program's own configuration folder, never in the
// configuration of the user who runs the tests.
TEST(TestProgramConfiguration, QtSettingsLieOutsideTheUsersHome)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    const QSettings dialogs(QSettings::UserScope, QStringLiteral("QtProject"));
    EXPECT_TRUE(dialogs.fileName().startsWith(config + QLatin1Char('/'))) << dialogs.fileName().toStdString();
    EXPECT_FALSE(dialogs.fileName().startsWith(QDir::homePath() + QLatin1Char('/'))) << dialogs.fileName().toStdString();
}
