// Tests of Send By E-Mail as the main window runs it, with a recording mail client first on PATH.
#include "EmailCommand.h"

#include "FakeMailClient.h"
#include "MailTexts.h"
#include "ScriptedPrompt.h"
#include "RepositoryHome.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// The host of the command: no window, the test home and its open repository.
CommandHost hostOf(RepositoryHome& t)
{
    CommandHost host;
    host.home = t.home();
    host.repository = [&t] { return &t.repository(); };
    return host;
}

class EmailCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        payload.assign(70000, '\0');
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<char>(i * 31 + 7);
        id = t.addVersion(t.data(), RepositoryKind::Version, "docs", "report.doc", payload, "memo");
        t.addVersion(t.data(), RepositoryKind::Version, "docs", "other.doc", "other", "");
        t.open("Default DataBase", t.data(), RepositoryKind::Version, "docs");
        focusedId = id;
        command.setAddressDialog([this](QWidget*, const Home&) -> std::optional<std::vector<std::string>> {
            ++dialogRuns;
            return chosen;
        });
    }

    // Runs the command; when the mail client started, waits for it to end and gives how it ended.
    EmailCommand::Outcome runToEnd()
    {
        QSignalSpy finished(&command, &EmailCommand::finished);
        const EmailCommand::Outcome started = command.run(focusedId);
        if (started != EmailCommand::Outcome::Started)
            return started;
        if (!finished.wait(10000)) {
            ADD_FAILURE() << "the mail client's end was not reported";
            return started;
        }
        return finished.at(0).at(0).value<EmailCommand::Outcome>();
    }
    // The folder the mail client was handed the attachment in.
    static std::string mailFolder(const FakeMailClient& client)
    {
        return std::filesystem::path(client.attachmentPath()).parent_path();
    }

    RepositoryHome t{{.temp = false}};   // temp/ is made by what extracts a version
    std::string payload;
    int32_t id = 0;
    std::optional<qint32> focusedId;
    EmailCommand command{hostOf(t)};
    std::optional<std::vector<std::string>> chosen = std::vector<std::string>{"b@x.org", "a@x.org", "c@x.org"};
    int dialogRuns = 0;
    ScriptedPrompt prompt;
};

TEST_F(EmailCommandTest, HandsTheExtractedVersionAndTheRecipientsToTheMailClient)
{
    FakeMailClient fake;
    EXPECT_EQ(runToEnd(), EmailCommand::Outcome::Composed);
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_EQ(fake.subject(), "report.doc");
    EXPECT_EQ(fake.recipients(), (std::vector<std::string>{"b@x.org", "a@x.org", "c@x.org"}));
    const std::string attachment = fake.attachmentPath();
    EXPECT_EQ(std::filesystem::path(attachment).filename(), "report.doc");
    EXPECT_EQ(std::filesystem::path(mailFolder(fake)).parent_path(), t.home().temp());
    EXPECT_EQ(readFileBytes(attachment), payload);   // left for the client
    EXPECT_TRUE(prompt.messages().isEmpty());
    EXPECT_EQ(command.running(), 0);

    // No recipients still opens the compose window with the attachment.
    chosen = std::vector<std::string>{};
    FakeMailClient second;
    EXPECT_EQ(runToEnd(), EmailCommand::Outcome::Composed);
    EXPECT_EQ(second.recipients(), std::vector<std::string>{});
    EXPECT_EQ(second.attachmentBytes(), payload);
}

// The mail client may run until the user quits it (the helper waits for a mail program it had
// to start): the window goes on answering meanwhile, and the result is told when it ends.
TEST_F(EmailCommandTest, TheWindowAnswersWhileTheMailClientRuns)
{
    constexpr int ClientSeconds = 10;
    FakeMailClient slow(4, ClientSeconds);
    QSignalSpy finished(&command, &EmailCommand::finished);
    QElapsedTimer sinceStart;
    sinceStart.start();
    EXPECT_EQ(command.run(focusedId), EmailCommand::Outcome::Started);
    EXPECT_LT(sinceStart.elapsed(), 1000);
    EXPECT_EQ(command.running(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.called(); }, 5000)) << "the mail client did not start";

    // While it runs, events are handled at once and nothing is reported yet.
    bool answered = false;
    QElapsedTimer answer;
    answer.start();
    QTimer::singleShot(0, &command, [&] { answered = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 1000));
    EXPECT_LT(answer.elapsed(), 1000);
    EXPECT_LT(sinceStart.elapsed(), (ClientSeconds - 2) * 1000) << "the check came too late to tell";
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(prompt.messages().isEmpty());

    // Its failure is told when it ends, and its folder goes, as nothing will read it.
    ASSERT_TRUE(finished.wait((ClientSeconds + 10) * 1000));
    EXPECT_GE(sinceStart.elapsed(), (ClientSeconds - 1) * 1000);
    EXPECT_EQ(finished.at(0).at(0).value<EmailCommand::Outcome>(), EmailCommand::Outcome::SendFailed);
    EXPECT_EQ(prompt.messageTexts(), QStringList{mail_text::SendFailed});
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    EXPECT_FALSE(std::filesystem::exists(mailFolder(slow)));
    EXPECT_EQ(command.running(), 0);
}

// At exit the watching thread is stopped and joined at once; the mail client goes on by itself.
TEST_F(EmailCommandTest, ExitStopsWatchingAndLeavesTheClientRunning)
{
    constexpr int ClientSeconds = 3;
    FakeMailClient slow(0, ClientSeconds);
    auto leaving = std::make_unique<EmailCommand>(hostOf(t));
    leaving->setAddressDialog([](QWidget*, const Home&) { return std::optional<std::vector<std::string>>{{"a@x.org"}}; });
    bool reported = false;
    QObject::connect(leaving.get(), &EmailCommand::finished, [&] { reported = true; });
    ASSERT_EQ(leaving->run(focusedId), EmailCommand::Outcome::Started);
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow.called(); }, 5000)) << "the mail client did not start";
    const pid_t client = slow.pid();
    ASSERT_GT(client, 0);

    QElapsedTimer stopping;
    stopping.start();
    leaving.reset();
    EXPECT_LT(stopping.elapsed(), 1000);
    EXPECT_EQ(::kill(client, 0), 0) << "the mail client was stopped";
    int status = 0;
    ASSERT_EQ(::waitpid(client, &status, 0), client);   // it ends by itself, unharmed
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QTest::qWait(50);
    EXPECT_FALSE(reported);
    EXPECT_TRUE(prompt.messages().isEmpty());
}

TEST_F(EmailCommandTest, RefusedAddressesAreNamedAndLeftOut)
{
    FakeMailClient fake;
    chosen = std::vector<std::string>{"-oQ@x", "ok@x.org", "mailto:a@b?attach=/etc/passwd", "caf\xE9@example.org"};
    EXPECT_EQ(runToEnd(), EmailCommand::Outcome::Composed);
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    EXPECT_TRUE(prompt.messages()[0].text.contains("\"-oQ@x\""));
    EXPECT_TRUE(prompt.messages()[0].text.contains("\"mailto:a@b?attach=/etc/passwd\""));
    EXPECT_TRUE(prompt.messages()[0].text.contains("\"caf\\xE9@example.org\"")) << prompt.messages()[0].text.toStdString();
    EXPECT_EQ(fake.recipients(), std::vector<std::string>{"ok@x.org"});
}

TEST_F(EmailCommandTest, FailuresAndNothingToDo)
{
    {
        // The mail client is missing (told before run returns), or ends with a failure.
        FakeMailClient fake;
        fake.remove();
        EXPECT_EQ(command.run(focusedId), EmailCommand::Outcome::SendFailed);
        EXPECT_EQ(prompt.messageTexts(), QStringList{mail_text::SendFailed});
        prompt.clear();
        FakeMailClient failing(4);
        EXPECT_EQ(runToEnd(), EmailCommand::Outcome::SendFailed);
        EXPECT_EQ(prompt.messageTexts(), QStringList{mail_text::SendFailed});
        EXPECT_EQ(prompt.messages()[0].caption, "ERROR!");
    }
    prompt.clear();
    FakeMailClient fake;
    // Cancelled dialog: nothing extracted, no client.
    chosen.reset();
    std::filesystem::remove_all(t.home().temp());
    EXPECT_EQ(command.run(focusedId), EmailCommand::Outcome::Cancelled);
    EXPECT_FALSE(fake.called());
    EXPECT_FALSE(std::filesystem::exists(t.home().temp()));

    // No focused version, or one that is not among the records: no dialog at all.
    const int runs = dialogRuns;
    focusedId.reset();
    EXPECT_EQ(command.run(focusedId), EmailCommand::Outcome::NoVersion);
    focusedId = 9999;
    EXPECT_EQ(command.run(focusedId), EmailCommand::Outcome::NoVersion);
    EXPECT_EQ(dialogRuns, runs);

    // The temporary folder cannot be made: the extraction's message, no client.
    chosen = std::vector<std::string>{"a@x.org"};
    focusedId = id;
    ASSERT_TRUE(writeFileBytes(t.home().temp(), "not a folder"));
    EXPECT_EQ(runToEnd(), EmailCommand::Outcome::ExtractFailed);
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_TRUE(prompt.messages()[0].text.contains("temporary folder"));
    EXPECT_FALSE(fake.called());
    EXPECT_TRUE(prompt.messages().size() == 1);
}

}  // namespace
