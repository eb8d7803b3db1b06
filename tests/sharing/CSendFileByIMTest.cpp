// Tests of the transfer dialogs over loopback connections: a version sent and received, a reject
// and a second offer, a cancelled save dialog, a hostile offered name, Suspend, and the offer caps.
#include "CSendFileByIM.h"
#include "TransferDialogs.h"

#include "FileSizeLimit.h"
#include "LoopbackListener.h"
#include "ScriptedPrompt.h"
#include "RepositoryHome.h"
#include "TooLongName.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// Runs the event loop until `done` holds or 20 s passed.
template <typename F>
bool waitUntil(F done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class Loopback {
public:
    int port() const { return m_listener.port(); }
    // The next connection, with its offer read as the listener reads it; -1 after 20 s.
    int takeOffer(im_packet& request) const
    {
        int s = -1;
        waitUntil([&] {
            pollfd p{m_listener.fd(), POLLIN, 0};
            if (::poll(&p, 1, 0) == 1)
                s = m_listener.accept();
            return s >= 0;
        });
        if (s >= 0 && read_im_tcp_message(s, &request) != 0) {
            ::close(s);
            return -1;
        }
        return s;
    }
    // A connection of a peer of the test's own, from `from` (a loopback address): the peer's end
    // and the accepted end.
    std::pair<int, int> connectPeer(const std::string& from = "127.0.0.1") const
    {
        const int peer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        ::bind(peer, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port()));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(peer, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        return {peer, m_listener.accept()};
    }

private:
    LoopbackListener m_listener;
};

class TransferDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        payload.resize(25000);
        for (size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<char>(i * 97 + 3);
        id = t.addVersion(t.data(), RepositoryKind::Version, "docs", "plan.doc", payload, "");
        t.open("Default DataBase", t.data(), RepositoryKind::Version, "docs");
        transfers.setPort(net.port());
        QObject::connect(&transfers, &TransferDialogs::dialogOpened, [this](CSendFileByIM* d) {
            QObject::connect(d, &CSendFileByIM::ended, [this, d] {
                endings.push_back({d->direction(), d->progressBar()->value(), d->progressBar()->maximum()});
            });
        });
    }
    CSendFileByIM* receiver() const
    {
        for (CSendFileByIM* d : transfers.dialogs())
            if (d->direction() == CSendFileByIM::ReceiveMode)
                return d;
        return nullptr;
    }
    FileOffer offerOf(int socket, const im_packet& request) const
    {
        return {request.body.content, request.body.user_name, request.body.file_length, socket};
    }
    // The version sent to the test's listener, whose connection with the offer read goes to
    // `socket` (-1 when none came): the sending dialog.
    CSendFileByIM* sendVersionToTest(int& socket)
    {
        CSendFileByIM* sender = transfers.sendVersion(t.repository(), id, "ann", "127.0.0.1");
        socket = -1;
        if (sender) {
            sender->okButton()->click();
            im_packet request{};
            socket = net.takeOffer(request);
        }
        return sender;
    }
    // A peer at `from` offers a file: the peer's end of the connection, and the dialog that shows
    // the offer, or none when it was refused (its connection then closed, as the listener does).
    struct PeerOffer {
        int peer;
        CSendFileByIM* dialog;
    };
    PeerOffer offerFrom(const std::string& from)
    {
        auto [peer, accepted] = net.connectPeer(from);
        const bool taken = transfers.offerArrived({"f", "p", 10, accepted});
        if (!taken)
            ::close(accepted);
        return {peer, taken ? transfers.dialogs().back() : nullptr};
    }
    bool shown(const CSendFileByIM* dialog) const
    {
        const std::vector<CSendFileByIM*> open = transfers.dialogs();
        return std::find(open.begin(), open.end(), dialog) != open.end();
    }

    struct Ending {
        int direction;
        int value;
        int maximum;
    };
    RepositoryHome t{{.temp = false}};   // temp/ is made by what extracts a version
    std::string payload;
    int32_t id = 0;
    Loopback net;
    ScriptedPrompt prompt;
    TransferDialogs transfers;
    std::vector<Ending> endings;
};

TEST_F(TransferDialogsTest, AVersionTravelsFromTheSendDialogToTheReceiveDialog)
{
    CSendFileByIM* sender = transfers.sendVersion(t.repository(), id, "ann", "127.0.0.1");
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(sender->windowTitle(), "Sending File");
    EXPECT_EQ(sender->userLabel()->text(), "To User:");
    EXPECT_EQ(sender->userText()->text(), "ann");
    EXPECT_EQ(sender->fileNameLabel()->text(), "plan.doc");
    EXPECT_EQ(sender->okButton()->text(), "Send");
    EXPECT_EQ(sender->cancelButton()->text(), "CANCEL");
    EXPECT_TRUE(sender->property("quilletFlatFrames").toBool());   // keeps the toolkit's frames
    EXPECT_EQ(transfers.sendVersion(t.repository(), 999, "ann", "127.0.0.1"), nullptr);

    sender->okButton()->click();
    EXPECT_FALSE(sender->okButton()->isEnabled());
    im_packet request{};
    const int socket = net.takeOffer(request);
    ASSERT_GE(socket, 0);
    EXPECT_STREQ(request.body.user_name, "ann");
    EXPECT_STREQ(request.body.user_ip, "127.0.0.1");
    EXPECT_EQ(request.body.file_length, 25000);
    ASSERT_TRUE(waitUntil([&] { return sender->windowTitle() == "Waiting for request response..."; }));
    EXPECT_FALSE(sender->cancelButton()->isEnabled());

    ASSERT_TRUE(transfers.offerArrived(offerOf(socket, request)));
    CSendFileByIM* rx = receiver();
    ASSERT_NE(rx, nullptr);
    EXPECT_EQ(rx->windowTitle(), "Receiving File");
    EXPECT_EQ(rx->userLabel()->text(), "From User:");
    EXPECT_EQ(rx->userText()->text(), "ann");
    EXPECT_EQ(rx->okButton()->text(), "Accept");
    EXPECT_EQ(rx->cancelButton()->text(), "Reject");

    TempDir saveTo;
    prompt.answerFile(QString::fromStdString(saveTo.file("renamed.doc")));
    rx->okButton()->click();
    EXPECT_EQ(rx->cancelButton()->text(), "Suspend");
    ASSERT_TRUE(waitUntil([&] { return transfers.dialogs().empty(); }));
    EXPECT_EQ(readFileBytes(saveTo.file("renamed.doc")), payload);
    QStringList texts = prompt.messageTexts();
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"file plan.doc completely received!", "file plan.doc completely sended!"}));
    for (const auto& m : prompt.messages())
        EXPECT_EQ(m.caption, "OK");
    ASSERT_EQ(endings.size(), 2u);
    for (const Ending& e : endings) {
        EXPECT_EQ(e.maximum, 3);
        EXPECT_EQ(e.value, 3);
    }
}

TEST_F(TransferDialogsTest, ARejectKeepsTheSenderOpenAndACancelledSaveDialogAnswersNothing)
{
    CSendFileByIM* sender = transfers.sendVersion(t.repository(), id, "ann", "127.0.0.1");
    ASSERT_NE(sender, nullptr);
    sender->okButton()->click();
    im_packet request{};
    int socket = net.takeOffer(request);
    ASSERT_GE(socket, 0);
    ASSERT_TRUE(transfers.offerArrived(offerOf(socket, request)));
    receiver()->cancelButton()->click();   // Reject
    ASSERT_TRUE(waitUntil([&] { return !prompt.messages().isEmpty(); }));
    EXPECT_EQ(prompt.messages()[0].text, "the operation of sending file has been rejected!");
    EXPECT_EQ(prompt.messages()[0].caption, "ERROR");
    EXPECT_EQ(transfers.dialogs(), std::vector<CSendFileByIM*>{sender});
    EXPECT_TRUE(sender->okButton()->isEnabled());
    EXPECT_EQ(sender->state(), transfer::Idle);

    // Offered again over a new connection; the save dialog is cancelled: no answer goes out.
    sender->okButton()->click();
    socket = net.takeOffer(request);
    ASSERT_GE(socket, 0);
    ASSERT_TRUE(transfers.offerArrived(offerOf(socket, request)));
    CSendFileByIM* rx = receiver();
    rx->okButton()->click();
    EXPECT_TRUE(rx->okButton()->isEnabled());
    EXPECT_EQ(rx->state(), transfer::Idle);
    EXPECT_EQ(prompt.calls().back().kind, "saveFile");
    EXPECT_TRUE(waitUntil([&] { return sender->windowTitle() == "Waiting for request response..."; }));

    // Closing the program now ends the waiting sender at once, without a message.
    QElapsedTimer timer;
    timer.start();
    transfers.shutdown();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(prompt.messages().size(), 1);
}

TEST_F(TransferDialogsTest, AHostileNameIsOfferedAsItsBaseNameAndSuspendKeepsTheEarlierFile)
{
    auto [peer, accepted] = net.connectPeer();
    ASSERT_GE(accepted, 0);
    TempDir saveTo;
    ASSERT_TRUE(writeFileBytes(saveTo.file("x"), "earlier"));
    ASSERT_TRUE(transfers.offerArrived({"../../x", "mallory", 50000, accepted}));
    CSendFileByIM* rx = receiver();
    ASSERT_NE(rx, nullptr);
    EXPECT_EQ(rx->fileNameLabel()->text(), "x");
    prompt.answerFile(QString::fromStdString(saveTo.file("x")));
    rx->okButton()->click();
    // The name suggested in the save dialog, in a folder of the user's, not the working folder.
    const QFileInfo suggested(prompt.calls().back().text);
    EXPECT_EQ(suggested.fileName(), "x");
    EXPECT_TRUE(suggested.isAbsolute());
    EXPECT_FALSE(suggested.filePath().contains(QStringLiteral("..")));
    unsigned char answer[IM_FILE_ANSWER_LENGTH];
    ASSERT_EQ(::recv(peer, answer, sizeof answer, MSG_WAITALL), static_cast<ssize_t>(sizeof answer));
    EXPECT_EQ(answer[12], IM_ANSWER_ACCEPT);
    std::string part(15000, 'y');
    ASSERT_EQ(::send(peer, part.data(), part.size(), 0), 15000);
    ASSERT_TRUE(waitUntil([&] { return rx->progressBar()->value() == 1; }));
    rx->cancelButton()->click();   // Suspend
    ASSERT_TRUE(waitUntil([&] { return transfers.dialogs().empty(); }));
    EXPECT_EQ(prompt.messageTexts(), QStringList{"receive operation has been canceled!"});
    EXPECT_EQ(prompt.messages()[0].caption, "OK");
    EXPECT_EQ(readFileBytes(saveTo.file("x")), "earlier");
    char byte;
    EXPECT_EQ(::recv(peer, &byte, 1, 0), 0);   // the connection is closed
    ::close(peer);
}

TEST_F(TransferDialogsTest, ANameTheFolderCannotHoldIsRefusedBeforeTheAnswerAndAnotherIsAskedFor)
{
    auto [peer, accepted] = net.connectPeer();
    ASSERT_GE(accepted, 0);
    TempDir saveTo;
    const std::string tooLong = name_one_byte_too_long(saveTo.path());
    ASSERT_TRUE(transfers.offerArrived({tooLong, "ann", 25000, accepted}));
    CSendFileByIM* rx = receiver();
    ASSERT_NE(rx, nullptr);
    prompt.answerFile(QString::fromStdString(saveTo.file(tooLong)));
    rx->okButton()->click();   // Accept

    // Told why, then asked again; the script cancels the second save dialog.
    QStringList kinds;
    for (const auto& call : prompt.calls())
        kinds << call.kind;
    EXPECT_EQ(kinds, (QStringList{"saveFile", "message", "saveFile"}));
    const transfer::TargetCheck check = transfer::check_target(saveTo.file(tooLong));
    EXPECT_EQ(check.error, ENAMETOOLONG);
    EXPECT_EQ(prompt.messageTexts(), QStringList{QString::fromStdString(transfer::target_message(tooLong, check))});
    for (const auto& m : prompt.messages())
        EXPECT_EQ(m.caption, "ERROR");
    EXPECT_EQ(prompt.calls().back().text, QString::fromStdString(saveTo.file(tooLong)))
        << "the same folder and name are offered to be changed";
    // No answer has gone out, so no byte of the file comes; the offer stays open.
    pollfd p{peer, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    EXPECT_EQ(rx->state(), transfer::Idle);
    EXPECT_TRUE(rx->okButton()->isEnabled());
    EXPECT_TRUE(std::filesystem::is_empty(saveTo.path()));

    // A name that fits is accepted, and the file arrives whole under it.
    prompt.clear();
    prompt.answerFile(QString::fromStdString(saveTo.file("short.doc")));
    rx->okButton()->click();
    unsigned char answer[IM_FILE_ANSWER_LENGTH];
    ASSERT_EQ(::recv(peer, answer, sizeof answer, MSG_WAITALL), static_cast<ssize_t>(sizeof answer));
    EXPECT_EQ(answer[12], IM_ANSWER_ACCEPT);
    ASSERT_EQ(::send(peer, payload.data(), payload.size(), 0), static_cast<ssize_t>(payload.size()));
    ASSERT_TRUE(waitUntil([&] { return transfers.dialogs().empty(); }));
    EXPECT_EQ(readFileBytes(saveTo.file("short.doc")), payload);
    EXPECT_EQ(prompt.messageTexts(), QStringList{QString::fromStdString("file " + tooLong + " completely received!")});
    ::close(peer);
}

TEST_F(TransferDialogsTest, AReceiverThatFailsAfterTheLastByteSaysWhyAndTheSenderIsNotToldOfACompletion)
{
    CSendFileByIM* sender = transfers.sendVersion(t.repository(), id, "ann", "127.0.0.1");
    ASSERT_NE(sender, nullptr);
    sender->okButton()->click();
    im_packet request{};
    const int socket = net.takeOffer(request);
    ASSERT_GE(socket, 0);
    ASSERT_TRUE(transfers.offerArrived(offerOf(socket, request)));
    CSendFileByIM* rx = receiver();
    ASSERT_NE(rx, nullptr);
    TempDir saveTo;
    prompt.answerFile(QString::fromStdString(saveTo.file("plan.doc")));
    {
        // Two of the three blocks fit, as on a disk that fills up under the last one.
        FileSizeLimit full(2 * transfer::BlockSize);
        rx->okButton()->click();
        ASSERT_TRUE(waitUntil([&] { return transfers.dialogs().empty(); }));
    }
    QStringList texts = prompt.messageTexts();
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("file plan.doc send error!\n") + QString::fromLocal8Bit(std::strerror(ECONNRESET)),
                                  QStringLiteral("receive file plan.doc error!\n") + QString::fromLocal8Bit(std::strerror(EFBIG))}));
    for (const auto& m : prompt.messages())
        EXPECT_EQ(m.caption, "ERROR");
    EXPECT_TRUE(std::filesystem::is_empty(saveTo.path()));
}

TEST_F(TransferDialogsTest, OffersPerAddressAreCappedAndRefusedAtExit)
{
    std::vector<int> peers;
    for (int i = 0; i < TransferDialogs::MaxOffersPerAddress + 1; ++i) {
        auto [peer, accepted] = net.connectPeer();
        peers.push_back(peer);
        const bool taken = transfers.offerArrived({"f", "p", 10, accepted});
        EXPECT_EQ(taken, i < TransferDialogs::MaxOffersPerAddress) << i;
        if (!taken)
            ::close(accepted);   // the listener refuses and closes it
    }
    auto [peer, accepted] = net.connectPeer();
    EXPECT_FALSE(transfers.offerArrived({"f", "p", -1, accepted}));
    ::close(accepted);
    ::close(peer);

    transfers.shutdown();   // every open offer is refused and closed
    for (int i = 0; i < TransferDialogs::MaxOffersPerAddress; ++i) {
        unsigned char answer[IM_FILE_ANSWER_LENGTH] = {};
        EXPECT_EQ(::recv(peers[i], answer, sizeof answer, MSG_WAITALL), static_cast<ssize_t>(sizeof answer));
        EXPECT_EQ(answer[12], IM_ANSWER_REJECT);
        ::close(peers[i]);
    }
    ::close(peers.back());
    EXPECT_TRUE(prompt.messages().isEmpty());
}

namespace {

// A prompt whose save dialog, while it is open, lets `whileOpen` run once: what arrives while the
// user chooses where to save.
class PromptWithSaveDialogOpen : public ScriptedPrompt {
public:
    std::function<void()> whileOpen;
    QString saveFile(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) override
    {
        if (whileOpen)
            std::exchange(whileOpen, {})();
        return ScriptedPrompt::saveFile(parent, caption, suggested, filter);
    }
};

// The bytes a peer has been sent, waiting up to a second for the first of them.
std::string sentTo(int peer)
{
    pollfd p{peer, POLLIN, 0};
    std::string bytes;
    char buffer[64];
    ssize_t n;
    while (::poll(&p, 1, bytes.empty() ? 1000 : 0) == 1 && (n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
}

}  // namespace

TEST_F(TransferDialogsTest, PastTheBoundAnOfferTakesThePlaceOfAnUnansweredOneOfTheAddressHoldingTheMost)
{
    const size_t bound = open_offers_allowed();
    const size_t perAddress = TransferDialogs::MaxOffersPerAddress;
    ASSERT_GT(bound, perAddress + 2);
    std::vector<PeerOffer> offers;
    auto offer = [&](const std::string& from) {
        offers.push_back(offerFrom(from));
        return offers.back().dialog != nullptr;
    };
    // One address holds its share, the others one offer fewer each, until every place is taken.
    const std::string most = "127.0.0.2";
    for (size_t k = 0; k < perAddress; ++k)
        ASSERT_TRUE(offer(most));
    for (int a = 3; offers.size() < bound; ++a)
        for (size_t k = 0; k + 1 < perAddress && offers.size() < bound; ++k)
            ASSERT_TRUE(offer("127.0.0." + std::to_string(a)));
    ASSERT_EQ(transfers.dialogs().size(), bound);

    // The user has accepted the first offer of that address and is choosing where to save the
    // second when a new address offers a file: the third gives way.
    TempDir saveTo;
    prompt.answerFile(QString::fromStdString(saveTo.file("first")));
    offers[0].dialog->okButton()->click();
    ASSERT_EQ(offers[0].dialog->state(), transfer::Running);
    PromptWithSaveDialogOpen choosing;
    bool newTaken = false;
    choosing.whileOpen = [&] { newTaken = offer("127.0.0.200"); };
    offers[1].dialog->okButton()->click();   // the save dialog is then cancelled
    EXPECT_TRUE(newTaken) << "the new address's offer is taken";
    EXPECT_EQ(transfers.dialogs().back(), offers.back().dialog);

    const auto shownOffer = [&](size_t i) { return shown(offers[i].dialog); };
    EXPECT_EQ(transfers.dialogs().size(), bound) << "the open offers stay at their bound";
    EXPECT_FALSE(shownOffer(2)) << "the oldest unanswered offer of the address holding the most gave way";
    const std::string refusal = sentTo(offers[2].peer);
    ASSERT_EQ(refusal.size(), IM_FILE_ANSWER_LENGTH) << "its peer is told";
    EXPECT_EQ(static_cast<unsigned char>(refusal[12]), IM_ANSWER_REJECT);
    EXPECT_TRUE(shownOffer(0) && shownOffer(1) && shownOffer(3)) << "the offers being answered, and the others, stay";
    EXPECT_EQ(static_cast<unsigned char>(sentTo(offers[0].peer).at(12)), IM_ANSWER_ACCEPT);
    EXPECT_EQ(sentTo(offers[1].peer), "") << "the offer whose save dialog was open is still unanswered";
    EXPECT_TRUE(offers[1].dialog->okButton()->isEnabled());

    // No address holds more offers now than the one below: its new offer is refused.
    EXPECT_FALSE(offer("127.0.0.3"));
    EXPECT_EQ(transfers.dialogs().size(), bound);

    transfers.shutdown();
    for (const PeerOffer& o : offers)
        ::close(o.peer);
}

// Runs the event loop for `time`.
void pumpFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Peers from as many addresses as there are places offer a file each and go away, as a flood does
// when it stops: every dialog closes and the places are free. Real peers offering one after
// another then each keep their offer; one whose sender goes away while the user chooses where to
// save closes once the choice is cancelled.
TEST_F(TransferDialogsTest, AnOfferWhoseSenderClosesItsConnectionIsWithdrawnAndFreesItsPlace)
{
    const size_t bound = open_offers_allowed();
    std::vector<PeerOffer> flood;
    for (size_t i = 0; i < bound; ++i) {
        flood.push_back(offerFrom("127.0.1." + std::to_string(1 + i)));
        ASSERT_NE(flood.back().dialog, nullptr);
    }
    ASSERT_EQ(transfers.dialogs().size(), bound);
    for (const PeerOffer& o : flood)
        ::close(o.peer);
    EXPECT_TRUE(waitUntil([&] { return transfers.dialogs().empty(); }))
        << transfers.dialogs().size() << " dialogs of gone peers stay";

    std::vector<PeerOffer> real;
    for (int i = 0; i < 3; ++i) {
        real.push_back(offerFrom("127.0.2." + std::to_string(1 + i)));
        ASSERT_NE(real.back().dialog, nullptr);
    }
    pumpFor(300);
    EXPECT_EQ(transfers.dialogs().size(), real.size()) << "each real peer keeps its offer";
    for (const PeerOffer& o : real)
        EXPECT_EQ(sentTo(o.peer), "") << "no answer has gone out";

    PromptWithSaveDialogOpen choosing;
    bool stayedWhileChoosing = false;
    choosing.whileOpen = [&] {
        ::close(real[0].peer);
        pumpFor(500);
        stayedWhileChoosing = shown(real[0].dialog);
    };
    real[0].dialog->okButton()->click();   // the save dialog is then cancelled
    EXPECT_TRUE(stayedWhileChoosing) << "the dialog stays while the user chooses";
    EXPECT_TRUE(waitUntil([&] { return !shown(real[0].dialog); })) << "and closes once the choice is cancelled";
    EXPECT_TRUE(shown(real[1].dialog) && shown(real[2].dialog));
    EXPECT_TRUE(prompt.messages().isEmpty()) << "a withdrawn offer closes without a word";

    transfers.shutdown();
    for (size_t i = 1; i < real.size(); ++i)
        ::close(real[i].peer);
}

// The sender goes away while the user chooses where to save, and the user then chooses a file
// that is there: the offer is not taken, whatever its length, and the file there stays as it was.
TEST_F(TransferDialogsTest, AnOfferWithdrawnWhileTheUserChoosesWhereToSaveLeavesTheChosenFileAsItWas)
{
    for (const int32_t length : {0, 25000}) {
        SCOPED_TRACE(length);
        TempDir saveTo;
        const std::string target = saveTo.file("kept.doc");
        ASSERT_TRUE(writeFileBytes(target, "the earlier file"));
        auto [peer, accepted] = net.connectPeer();
        ASSERT_GE(accepted, 0);
        ASSERT_TRUE(transfers.offerArrived({"kept.doc", "ann", length, accepted}));
        CSendFileByIM* rx = receiver();
        ASSERT_NE(rx, nullptr);
        PromptWithSaveDialogOpen choosing;
        choosing.whileOpen = [&, peer = peer] {
            ::close(peer);
            pumpFor(500);
        };
        choosing.answerFile(QString::fromStdString(target));
        rx->okButton()->click();   // Accept; the sender goes away before the choice is made
        ASSERT_TRUE(waitUntil([&] { return transfers.dialogs().empty(); }));
        EXPECT_EQ(choosing.messageTexts(), QStringList{"receive file kept.doc error!\nthe connection was closed"});
        EXPECT_EQ(readFileBytes(target), "the earlier file");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(saveTo.path()), {}), 1) << "no partial file";
    }
}

// Every place is taken by one offer each, the later ones from addresses that sort first as text.
// Real peers from addresses that sort before all of them offer one after another: each time the
// oldest unanswered offer gives way, and the real peer before keeps its offer.
TEST_F(TransferDialogsTest, AmongAddressesHoldingAsManyTheOldestUnansweredOfferGivesWay)
{
    const size_t bound = open_offers_allowed();
    ASSERT_LE(bound, 150u);
    std::vector<PeerOffer> held;
    for (size_t i = 0; i < bound; ++i) {
        held.push_back(offerFrom("127.0.3." + std::to_string(200 - i)));
        ASSERT_NE(held.back().dialog, nullptr);
    }
    std::vector<PeerOffer> real;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        real.push_back(offerFrom("127.0.0." + std::to_string(10 + i)));
        ASSERT_NE(real.back().dialog, nullptr) << "the real peer's offer is taken";
        EXPECT_EQ(transfers.dialogs().size(), bound);
        EXPECT_FALSE(shown(held[i].dialog)) << "the oldest unanswered offer gave way";
        const std::string refusal = sentTo(held[i].peer);
        ASSERT_EQ(refusal.size(), IM_FILE_ANSWER_LENGTH) << "its peer is told";
        EXPECT_EQ(static_cast<unsigned char>(refusal[12]), IM_ANSWER_REJECT);
        for (const PeerOffer& before : real)
            EXPECT_TRUE(shown(before.dialog)) << "the real peers keep their offers";
        EXPECT_TRUE(shown(held[i + 1].dialog));
    }
    transfers.shutdown();
    for (const PeerOffer& o : held)
        ::close(o.peer);
    for (const PeerOffer& o : real)
        ::close(o.peer);
}

// The sender's user cancels while the receiver, which has every byte, shows its own message and
// keeps the connection open: the file was delivered, and the sender says so within a moment.
TEST_F(TransferDialogsTest, ACancelAfterTheLastByteDoesNotCallADeliveredFileCancelled)
{
    int socket = -1;
    CSendFileByIM* sender = sendVersionToTest(socket);
    ASSERT_NE(sender, nullptr);
    ASSERT_GE(socket, 0);
    ASSERT_EQ(transfer::answer_offer(socket, true), 0);
    std::string body(payload.size(), '\0');
    ASSERT_EQ(::recv(socket, body.data(), body.size(), MSG_WAITALL), static_cast<ssize_t>(body.size()));
    EXPECT_EQ(body, payload);
    QElapsedTimer sinceLastByte;
    sinceLastByte.start();
    ASSERT_TRUE(waitUntil([&] { return sender->progressBar()->value() == sender->progressBar()->maximum(); }));
    sender->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !prompt.messages().isEmpty(); }));
    EXPECT_LT(sinceLastByte.elapsed(), 3000);
    EXPECT_EQ(prompt.messageTexts(), QStringList{"file plan.doc completely sended!"});
    EXPECT_EQ(prompt.messages()[0].caption, "OK");
    ::close(socket);
}

// A prompt that records as the scripted one does but shows its messages in real message boxes over
// the dialog that asks, as the program does; `whileOpen` runs once, while the first box is open.
class PromptWithMessageBoxes : public ScriptedPrompt {
public:
    std::function<void()> whileOpen;
    Answer message(QWidget* parent, const QString& caption, const QString& text, Icon icon, Buttons buttons) override
    {
        ScriptedPrompt::message(parent, caption, text, icon, buttons);
        if (whileOpen)
            QTimer::singleShot(0, [run = std::exchange(whileOpen, {})] { run(); });
        return DialogPrompt().message(parent, caption, text, icon, buttons);
    }
};

// The program ends, as on SIGTERM, while a receive dialog shows a message of its own: the dialog's
// offer is refused and its connection closed at once, and the dialog, which the message box
// returns into, goes only once the box has closed instead of being deleted under it.
TEST_F(TransferDialogsTest, TheProgramEndingWhileATransferDialogShowsAMessageEndsItOnceTheMessageHasClosed)
{
    auto [peer, accepted] = net.connectPeer();
    ASSERT_GE(accepted, 0);
    TempDir saveTo;
    const std::string tooLong = name_one_byte_too_long(saveTo.path());
    ASSERT_TRUE(transfers.offerArrived({tooLong, "ann", 25000, accepted}));
    QPointer<CSendFileByIM> rx = receiver();
    ASSERT_NE(rx, nullptr);
    PromptWithMessageBoxes boxes;
    boxes.answerFile(QString::fromStdString(saveTo.file(tooLong)));
    bool endedWhileOpen = false;
    boxes.whileOpen = [&] {
        transfers.shutdown();   // what the program's end does
        endedWhileOpen = transfers.dialogs().empty();
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            box->done(QDialog::Accepted);
    };
    rx->okButton()->click();   // Accept: the name is refused in a message box
    EXPECT_TRUE(endedWhileOpen);
    EXPECT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.calls().size(), 2) << "nothing more is asked once the program ends";
    const std::string refusal = sentTo(peer);
    ASSERT_EQ(refusal.size(), IM_FILE_ANSWER_LENGTH) << "the peer is told";
    EXPECT_EQ(static_cast<unsigned char>(refusal[12]), IM_ANSWER_REJECT);
    char byte;
    EXPECT_EQ(::recv(peer, &byte, 1, 0), 0) << "and the connection is closed";
    EXPECT_TRUE(waitUntil([&] { return rx.isNull(); })) << "the dialog is deleted once it has returned";
    EXPECT_TRUE(std::filesystem::is_empty(saveTo.path()));
    ::close(peer);
}

}  // namespace

