// Send By IM inside the main frame: the command follows the focused version, picks an online user
// and sends through the transfer dialog; an offer heard by the frame's own listener opens a
// receive dialog.
#include "AppTestSupport.h"
#include "CChildView.h"
#include "CMainFrame.h"
#include "CMyTabCtrl.h"
#include "COnlineUserView.h"
#include "CReportView.h"
#include "CSelect_User.h"
#include "CSendFileByIM.h"
#include "CVersionTreeView.h"
#include "CommandIds.h"
#include "FileDialogs.h"
#include "FileTransfer.h"
#include "LoopbackListener.h"
#include "MessagingBridge.h"
#include "ProcessRun.h"
#include "ScriptedPrompt.h"
#include "TransferDialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

// Builds size bytes from each position. The term i * 131 makes neighbouring bytes differ and
// repeats every 256 bytes. The term i / 10240 adds one for each 10240-byte block. So byte 0 is 0
// but byte 10240 is 1, and a block written at the wrong multiple of 10240 would not compare equal.
std::string pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 10240) & 0xFF);
    return bytes;
}

// A peer of the test's own on loopback: takes one offer, accepts it and reads the file.
class Receiver {
public:
    // The thread starts in the member initializer and run() uses m_listener at once. Members are
    // built in declaration order, so m_listener must stay declared before m_thread or run() would
    // read a listener not yet constructed.
    Receiver() : m_thread([this] { run(); }) {}
    // Joining here means the thread has stopped before m_listener and the public fields it writes
    // are destroyed.
    ~Receiver() { join(); }
    int port() const { return m_listener.port(); }
    // The joinable check makes the destructor's join a no-op after the test has already joined
    // explicitly.
    void join() { if (m_thread.joinable()) m_thread.join(); }
    // Both fields are written by the receiving thread, so they may be read only after join().
    im_packet request{};
    std::string bytes;

private:
    void run()
    {
        // Waits up to 20 seconds for one incoming connection. On a timeout or a poll error the
        // thread ends with request and bytes left empty, so the test's comparisons fail rather
        // than hang.
        pollfd p{m_listener.fd(), POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1)
            return;
        const int s = m_listener.accept();
        // The file is read only when the offer message was read and the accepting answer was sent,
        // both returning 0.
        if (read_im_tcp_message(s, &request) == 0 && transfer::answer_offer(s, true) == 0) {
            // The buffer is sized to the length the offer announced, so exactly that many bytes
            // are expected.
            bytes.resize(static_cast<size_t>(request.body.file_length));
            int got = 0;
            // On a failed or short receive, bytes is cut to the count that did arrive, so a
            // mismatch shows the real length rather than zero padding.
            if (mylib_socket_recv_all(s, bytes.data(), static_cast<int>(bytes.size()), &got, transfer::Timeout) != 0)
                bytes.resize(static_cast<size_t>(got));
        }
        ::close(s);
    }
    LoopbackListener m_listener;
    std::thread m_thread;   // after the listener, which it uses
};

class SendByIMFrameTest : public FrameTest {
protected:
    // Gives scripted answers to the prompts the frame raises, such as the file set by answerFile,
    // and records each prompt and message for the checks at the end.
    ScriptedPrompt prompt;

    // Writes one version of the repository "docs" straight into its store at revision 1, before
    // any frame is built. The frame then finds the version when it loads the home folder.
    void addVersion(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(home.path("data/baseline"));
        mylib_dbm store(repository_base_path(home.path("data"), RepositoryKind::Version, "docs").c_str());
        dbm_record record{};
        int32_t revision = 1;
        ASSERT_EQ(store.appendrecord(bytes.data(), static_cast<int64_t>(bytes.size()), name.c_str(), "", &record,
                                     revision), DBM_OK);
    }
    // Focuses the version tree of the first database page and selects "docs". This is what fills
    // the report view with that repository's versions.
    static void openDocs(CMainFrame& frame)
    {
        CVersionTreeView* tree = frame.dataBasePage(0)->versionTree();
        tree->setFocus();
        tree->setCurrentItem(findItem(tree, "docs"));
    }
};

}  // namespace

TEST_F(SendByIMFrameTest, TheFocusedVersionGoesToThePickedUser)
{
    const std::string bytes = pattern(25000);
    addVersion("plan.bin", bytes);
    CMainFrame frame{Home(home.root()), 1};
    // With nothing selected, the command stays disabled.
    EXPECT_FALSE(enabled(frame, cmd::SendByIM)) << "no version has the focus";
    openDocs(frame);
    ASSERT_EQ(frame.reportView()->reportModel()->rowCount(), 1);
    // Having the version listed is not enough; the command needs a focused record.
    EXPECT_FALSE(enabled(frame, cmd::SendByIM));
    frame.reportView()->focusRecord(frame.reportView()->reportModel()->rowAt(0)->id);
    EXPECT_TRUE(enabled(frame, cmd::SendByIM)) << "a focused version, online or not";

    // Cancelling the picker sends nothing.
    CChildView* view = frame.childView();
    // One online user, so the picker shows one row.
    view->onlineUserList()->addUser("peer", "127.0.0.1");
    // The handler runs when a CSelect_User dialog is shown, and *cancelled turns true once it has
    // run.
    auto cancelled = whenShown<CSelect_User>([](CSelect_User* d) { d->reject(); });
    trigger(frame, cmd::SendByIM);
    EXPECT_TRUE(*cancelled);
    EXPECT_TRUE(view->transfers()->dialogs().empty());

    Receiver peer;
    // Sends to the Receiver's loopback port instead of the usual one, so this test's own peer
    // takes the offer.
    view->transfers()->setPort(peer.port());
    auto picked = whenShown<CSelect_User>([](CSelect_User* d) {
        ASSERT_EQ(d->list()->rowCount(), 1);
        d->list()->selectRow(0);
        d->okButton()->click();
    });
    trigger(frame, cmd::SendByIM);
    ASSERT_TRUE(*picked);
    ASSERT_EQ(view->transfers()->dialogs().size(), 1u);
    CSendFileByIM* dialog = view->transfers()->dialogs().front();
    EXPECT_EQ(dialog->direction(), CSendFileByIM::SendMode);
    EXPECT_EQ(dialog->windowTitle(), "Sending File");
    EXPECT_EQ(dialog->fileNameLabel()->text(), "plan.bin");
    EXPECT_TRUE(dialog->isVisible());

    dialog->okButton()->click();
    // The transfer's dialog leaves the list when the transfer ends; this waits up to 20 seconds
    // for that.
    ASSERT_TRUE(waitFor([&] { return view->transfers()->dialogs().empty(); }, 20000));
    // Joining before reading request and bytes makes the thread's writes visible here.
    peer.join();
    EXPECT_EQ(std::string(peer.request.body.content), "plan.bin");
    EXPECT_EQ(peer.request.body.file_length, 25000);
    EXPECT_EQ(peer.bytes, bytes);
    // Exactly one message is expected: the completion notice.
    ASSERT_EQ(prompt.messages().size(), 1);
    EXPECT_EQ(prompt.messageTexts().front(), "file plan.bin completely sended!");
}

TEST_F(SendByIMFrameTest, AnOfferToTheFramesListenerOpensAReceiveDialog)
{
    // The frame's messaging runs here in a namespace of this test's own, on a link that leads nowhere.
    ASSERT_EQ(::unshare(CLONE_NEWNET), 0) << "cannot make a network namespace for the frame's messaging";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"ip", "link", "set", "lo", "up"},
          {"ip", "link", "add", "eth0", "type", "veth", "peer", "name", "eth1"},
          {"ip", "addr", "add", "192.0.2.1/24", "dev", "eth0"},
          {"ip", "link", "set", "eth1", "up"},
          {"ip", "link", "set", "eth0", "up"}})
        ASSERT_EQ(runProgram(args).exitCode, 0) << args[1] << " " << args[2] << " " << args[3];
    // Kept for the rest of the test, so the frame built next starts its messaging.
    ScopedEnv messaging("TESSALY_MESSAGING", "1");
    CMainFrame frame{Home(home.root()), 1};
    CChildView* view = frame.childView();
    // Login may take time; this waits up to 10 seconds.
    ASSERT_TRUE(waitFor([&] { return view->isOnline(); }, 10000)) << "the frame did not log in";
    EXPECT_EQ(view->messaging()->localAddress(), "192.0.2.1");

    // Here 10241 bytes is one past 10240, so the last byte comes from the second pattern block.
    const std::string bytes = pattern(10241);
    transfer::Control control;
    transfer::Events events;
    transfer::SendOutcome outcome = transfer::SendOutcome::Failed;
    // The sender runs on its own thread because this thread drives the frame's dialog. The control
    // is set to Running before send_file starts.
    std::thread sender([&] {
        control.setState(transfer::Running);
        // Offers a file name with parent-folder parts to the frame's listening port. The reader
        // copies the asked range of the pattern into the buffer and returns 0 for each chunk.
        outcome = transfer::send_file({"192.0.2.1", IM_TCP_PORT, "mallory", "../../x", 10241,
                                       [&](int64_t offset, char* buffer, int size) {
                                           std::memcpy(buffer, bytes.data() + offset, static_cast<size_t>(size));
                                           return 0;
                                       }},
                                      control, events);
    });
    // If no dialog appears within 10 seconds, the else branch cancels the sender, so the join
    // below does not wait on a transfer nobody answers.
    const bool opened = waitFor([&] { return view->transfers()->dialogs().size() == 1; }, 10000);
    if (opened) {
        CSendFileByIM* dialog = view->transfers()->dialogs().front();
        EXPECT_EQ(dialog->direction(), CSendFileByIM::ReceiveMode);
        EXPECT_EQ(dialog->windowTitle(), "Receiving File");
        // Only the last part of the offered name reaches the label.
        EXPECT_EQ(dialog->fileNameLabel()->text(), "x") << "only a safe base name of the offered one";
        EXPECT_EQ(dialog->userText()->text(), "mallory");
        EXPECT_EQ(dialog->okButton()->text(), "Accept");
        EXPECT_TRUE(dialog->isVisible());
        // The file the scripted Save answer chooses, in a folder apart from the suggested one.
        const std::string target = home.makeFolder("inbox") + "/x";
        // The Save dialog offers the name in the user's documents folder, not among the programs.
        const std::string documents = home.makeFolder("user/Documents");
        // HOME and XDG_CONFIG_HOME point at a separate user folder, so the suggested location
        // comes from that folder's Documents.
        const ScopedEnv userHome("HOME", home.outside("user"));
        const ScopedEnv userConfig("XDG_CONFIG_HOME", home.outside("user/.config"));
        // Cleared before the click and again after it. This keeps what FileDialogs holds between
        // calls from shaping this suggestion or carrying into later tests.
        FileDialogs::forgetAll();
        prompt.answerFile(QString::fromStdString(target));
        dialog->okButton()->click();
        ASSERT_FALSE(prompt.calls().isEmpty());
        // The last prompt must be a save-file prompt that suggests documents + "/x".
        EXPECT_EQ(prompt.calls().back().kind, "saveFile");
        EXPECT_EQ(prompt.calls().back().text, QString::fromStdString(documents + "/x"));
        FileDialogs::forgetAll();
        EXPECT_TRUE(waitFor([&] { return view->transfers()->dialogs().empty(); }, 20000));
        // The received file must match all 10241 bytes of the pattern.
        EXPECT_EQ(readFileBytes(target), bytes);
    } else {
        // Lets send_file give up, so the thread can be joined.
        control.requestCancel();
    }
    sender.join();
    // This check comes after the join. A failing ASSERT returns at once, and destroying a
    // still-joinable std::thread would call std::terminate.
    ASSERT_TRUE(opened) << "no receive dialog opened for the offer";
    EXPECT_EQ(outcome, transfer::SendOutcome::Completed);
    // The notice names the shortened file name "x".
    EXPECT_EQ(prompt.messageTexts(), QStringList{"file x completely received!"});
}
