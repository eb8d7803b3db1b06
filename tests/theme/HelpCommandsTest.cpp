// Help Topics, the web-page command, the desktop opener seam and the help file that ships with the programs.
#include "CNAboutDlg.h"
#include "DesktopOpener.h"
#include "FakeDesktopOpener.h"
#include "HelpCommands.h"
#include "ScriptedPrompt.h"
#include "TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class HelpCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesktopOpener::install([this](const QString& target) {
            opened << target;
            return openResult;
        });
        home = QString::fromStdString(temp.path());
    }
    void TearDown() override { DesktopOpener::install({}); }

    void putHelpFile() const
    {
        QDir(home).mkpath(QStringLiteral("bin"));
        ASSERT_TRUE(writeFileBytes(temp.file("bin/help.chm"), "<html></html>"));
    }

    TempDir temp;
    QString home;
    QStringList opened;
    int openResult = DesktopOpener::Opened;
    ScriptedPrompt prompt;
};

TEST_F(HelpCommandsTest, HelpTopicsOpensHelpFileInBin)
{
    putHelpFile();
    EXPECT_EQ(HelpCommands::showHelpTopics(home), DesktopOpener::Opened);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QString::fromStdString(temp.file("bin/help.chm")));
    EXPECT_TRUE(QFileInfo(opened.first()).isAbsolute());
}

TEST_F(HelpCommandsTest, MissingHelpFileStartsNothingAndShowsNothing)
{
    EXPECT_EQ(HelpCommands::showHelpTopics(home), DesktopOpener::NoSuchFile);
    EXPECT_EQ(HelpCommands::showHelpTopics(QString()), DesktopOpener::NoSuchFile);
    QDir(home).mkpath(QStringLiteral("bin/help.chm"));   // a folder of that name is no help file
    EXPECT_EQ(HelpCommands::showHelpTopics(home), DesktopOpener::NoSuchFile);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(prompt.calls().isEmpty());
}

TEST_F(HelpCommandsTest, OpenerFailureIsShownForHelpTopicsOnly)
{
    putHelpFile();
    openResult = DesktopOpener::CannotStart;
    EXPECT_EQ(HelpCommands::showHelpTopics(home), DesktopOpener::CannotStart);
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    EXPECT_EQ(prompt.messages()[0].text.toStdString(),
              "The help file " + temp.file("bin/help.chm") +
                  " cannot be opened: the desktop opener xdg-open cannot be started!");
    prompt.clear();
    EXPECT_EQ(HelpCommands::openWebPage(), DesktopOpener::CannotStart);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(prompt.calls().isEmpty());
}

// The desktop's own opener, played by a script on PATH: its exit status is waited for without
// holding up the caller, and a failure is shown with the cause it stands for.
TEST_F(HelpCommandsTest, TheDesktopOpenersExitStatusDecidesWhetherAFailureIsShown)
{
    putHelpFile();
    DesktopOpener::install({});
    const std::string help = temp.file("bin/help.chm");
    struct Case {
        int exitCode;
        bool present;
        const char* shown;   // empty: nothing is shown
    };
    const Case cases[] = {
        {0, true, ""},
        {3, true, "no program to open it was found (xdg-open: no method available)"},
        {4, true, "the program that opens it failed (xdg-open: no method available)"},
        {9, true, "the desktop opener xdg-open ended with code 9 (xdg-open: no method available)"},
        {0, false, "the desktop opener xdg-open cannot be started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        prompt.clear();
        FakeDesktopOpener opener(c.exitCode, "xdg-open: no method available", c.present);
        const int started = HelpCommands::showHelpTopics(home);
        EXPECT_EQ(started, c.present ? DesktopOpener::Opened : DesktopOpener::CannotStart);
        if (c.present) {
            // Nothing is known before the opener ends.
            EXPECT_TRUE(prompt.calls().isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(opener.target()), QString::fromStdString(help), 10000);
            // An opener that succeeded is never reported, however long one waits.
            QTest::qWait(c.shown[0] ? 0 : 300);
            QTRY_COMPARE_WITH_TIMEOUT(prompt.messages().size(), c.shown[0] ? 1 : 0, 10000);
        }
        if (c.shown[0]) {
            ASSERT_EQ(prompt.messages().size(), 1);
            EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
            EXPECT_EQ(prompt.messages()[0].text.toStdString(),
                      "The help file " + help + " cannot be opened: " + c.shown + "!");
        } else {
            EXPECT_TRUE(prompt.calls().isEmpty());
        }
    }
}

TEST_F(HelpCommandsTest, WebPageOpensTheMakersAddress)
{
    EXPECT_EQ(HelpCommands::openWebPage(), DesktopOpener::Opened);
    EXPECT_EQ(opened, QStringList{CNAboutDlg::webAddress()});
}

TEST(DesktopOpener, InstallReturnsThePreviousAndEmptyTargetsOpenNothing)
{
    int calls = 0;
    DesktopOpener::Function first = [&calls](const QString&) { ++calls; return 0; };
    EXPECT_FALSE(DesktopOpener::install(first));
    EXPECT_EQ(DesktopOpener::open(QString()), DesktopOpener::NoSuchFile);
    EXPECT_EQ(DesktopOpener::open(QStringLiteral("/x")), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(DesktopOpener::install({}));
    // The desktop's opener never takes a target that would read as one of its options.
    EXPECT_EQ(DesktopOpener::xdgOpen(QStringLiteral("--help")), DesktopOpener::CannotStart);
}

TEST(HelpFile, ShippedHelpIsSelfContainedHtml)
{
    const std::string text = readFileBytes(TESSALY_SOURCE_DIR "/res/help.chm");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(text.find("<title>Tessaly Help</title>"), std::string::npos);
    EXPECT_NE(text.find("</html>"), std::string::npos);
    // Nothing is fetched from elsewhere when it is shown.
    for (const char* outside : {"src=", "http:", "https:", "@import", "url("})
        EXPECT_EQ(text.find(outside), std::string::npos) << outside;
}
} // namespace
