// The transfer dialog: its thread does the socket work and hands every change to this dialog's
// thread by queued calls.
#include "CSendFileByIM.h"

#include "FileDialogs.h"
#include "Prompt.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The window titles show the dialog's phase: sending, receiving, or waiting for the peer's answer
// while waitingForAnswer(true) holds.
const QString SendCaption = QStringLiteral("Sending File");
const QString ReceiveCaption = QStringLiteral("Receiving File");
const QString WaitingCaption = QStringLiteral("Waiting for request response...");

// Counts a save dialog or message box of the dialog as open for as long as it lives.
class Asking {
public:
    // Raises the counter on construction and lowers it on destruction, so m_asking stays above
    // zero for as long as some box of the dialog is open, even if the box's call leaves by an
    // exception.
    explicit Asking(int& open) : m_open(open) { ++m_open; }
    ~Asking() { --m_open; }
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;

private:
    int& m_open;
};

}  // namespace

// Runs on the transfer thread; every call becomes a queued call on the dialog.
class CSendFileByIM::Reporter : public transfer::Events {
public:
    explicit Reporter(CSendFileByIM* dialog) : m_dialog(dialog) {}
    void waitingForAnswer(bool waiting) override
    {
        // Cancel is disabled and the title shows the wait while the peer is asked; false restores
        // both.
        post([waiting](CSendFileByIM* d) {
            d->m_btnCancel->setEnabled(!waiting);
            d->setWindowTitle(waiting ? WaitingCaption : SendCaption);
        });
    }
    void progressRange(int blocks) override
    {
        post([blocks](CSendFileByIM* d) {
            // With blocks 5 the range is 1 to 5 and the bar starts at 1; with 0 the range is 0 to
            // 1 and reset() leaves it showing no progress, as the constructor does.
            d->m_wndProgress->setRange(blocks > 0 ? 1 : 0, blocks > 0 ? blocks : 1);
            d->m_wndProgress->setValue(d->m_wndProgress->minimum());
            if (blocks == 0)
                d->m_wndProgress->reset();
        });
    }
    void progress(int block) override
    {
        post([block](CSendFileByIM* d) { d->m_wndProgress->setValue(block); });
    }
    template <typename F>
    void post(F f)
    {
        CSendFileByIM* d = m_dialog;
        // The lambda is queued to the dialog's thread, so widgets are touched only there; with d
        // as the context object, Qt drops the call if d is destroyed before it runs.
        QMetaObject::invokeMethod(d, [d, f] { f(d); }, Qt::QueuedConnection);
    }

private:
    CSendFileByIM* m_dialog;
};

CSendFileByIM::CSendFileByIM(Direction direction, const QString& fileName, const QString& user,
                             const QString& address, mylib_socket_t socket, int32_t length,
                             transfer::ByteSource source, QWidget* parent)
    : QDialog(parent), m_direction(direction), m_strFileName(fileName), m_strUser(user), m_strIP(address),
      m_socket(socket), m_nLength(length), m_source(std::move(source)), m_reporter(std::make_unique<Reporter>(this))
{
    setObjectName(QStringLiteral("CSendFileByIM"));
    // The controls keep the toolkit's own frames: the program's flat frames are not given here.
    setProperty("quilletFlatFrames", true);
    // end() only hides the dialog; the object lives on until its owner destroys it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    const bool sending = direction == SendMode;
    setWindowTitle(sending ? SendCaption : ReceiveCaption);
    m_wndFileName = new QLabel(m_strFileName, this);
    m_wndFileName->setObjectName(QStringLiteral("1037"));
    m_wndFileName->setTextFormat(Qt::PlainText);
    m_wndUserLabel = new QLabel(sending ? QStringLiteral("To User:") : QStringLiteral("From User:"), this);
    m_wndUserLabel->setObjectName(QStringLiteral("1038"));
    m_wndUser = new QLabel(m_strUser, this);
    m_wndUser->setObjectName(QStringLiteral("1039"));
    m_wndUser->setTextFormat(Qt::PlainText);
    m_wndProgress = new QProgressBar(this);
    m_wndProgress->setObjectName(QStringLiteral("1035"));
    m_wndProgress->setTextVisible(false);
    // Range 0 to 1 followed by reset shows an empty bar until progressRange arrives.
    m_wndProgress->setRange(0, 1);
    m_wndProgress->reset();
    m_btnOK = new QPushButton(sending ? QStringLiteral("Send") : QStringLiteral("Accept"), this);
    m_btnOK->setObjectName(QStringLiteral("IDOK"));
    m_btnOK->setDefault(true);
    m_btnCancel = new QPushButton(sending ? QStringLiteral("CANCEL") : QStringLiteral("Reject"), this);
    m_btnCancel->setObjectName(QStringLiteral("IDCANCEL"));
    connect(m_btnOK, &QPushButton::clicked, this, &CSendFileByIM::onOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CSendFileByIM::onCancel);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("File Name:"), this), 0, 0);
    grid->addWidget(m_wndFileName, 0, 1);
    grid->addWidget(m_wndUserLabel, 1, 0);
    grid->addWidget(m_wndUser, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Progress:"), this), 2, 0);
    grid->addWidget(m_wndProgress, 2, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

CSendFileByIM::~CSendFileByIM()
{
    shutdown();
}

void CSendFileByIM::shutdown()
{
    // The order matters: quiet first so no box appears, then cancel and join, so the thread is
    // gone before the socket is answered and closed.
    releaseWatch();
    m_quiet = true;
    m_control.requestCancel();
    joinThread();
    // An offer never answered is declined before closing; once a receive has started m_socket is
    // invalid, so a started receive is not answered here.
    if (m_direction == ReceiveMode && m_socket != MYLIB_INVALID_SOCKET && m_control.state() == transfer::Idle)
        transfer::answer_offer(m_socket, false);
    closeSocket();
}

void CSendFileByIM::watchWithdrawal(OfferWatch& watch, OfferWatch::Key key)
{
    releaseWatch();
    // One watch at a time: the old one is released first, and only an open, unended receive is
    // watched; a failed watch() leaves m_watch null.
    if (m_direction != ReceiveMode || m_ended || m_socket == MYLIB_INVALID_SOCKET || !watch.watch(key, m_socket))
        return;
    m_watch = &watch;
    m_watchKey = key;
}

void CSendFileByIM::releaseWatch()
{
    if (m_watch)
        m_watch->unwatch(m_watchKey);
    m_watch = nullptr;
}

void CSendFileByIM::offerWithdrawn()
{
    // After Accept or at the end, a withdrawal is ignored; only an unanswered offer reacts.
    if (m_ended || m_control.state() != transfer::Idle)
        return;
    releaseWatch();
    // A disabled OK means onOK is still in its save dialog, which reads m_withdrawn when it
    // returns.
    if (m_btnOK->isEnabled())
        end();   // nobody is left to answer
    else
        m_withdrawn = true;   // the user is choosing where to save
}

void CSendFileByIM::closeSocket()
{
    releaseWatch();
    if (m_socket != MYLIB_INVALID_SOCKET) {
        mylib_socket_close(m_socket);
        m_socket = MYLIB_INVALID_SOCKET;
    }
}

void CSendFileByIM::joinThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CSendFileByIM::tell(const std::string& text, const std::string& caption)
{
    // m_quiet silences every message once shutdown has begun; an empty text shows nothing.
    if (m_quiet || text.empty())
        return;
    const Asking asking(m_asking);
    // Only the caption "OK" picks the information icon; any other caption shows an error.
    Prompt::current().message(this, QString::fromStdString(caption), QString::fromStdString(text),
                              caption == "OK" ? Prompt::Icon::Information : Prompt::Icon::Error, Prompt::Buttons::Ok);
}

void CSendFileByIM::end()
{
    // The first call hides, closes and emits; later calls from cancel, finish or withdrawal do
    // nothing.
    if (m_ended)
        return;
    m_ended = true;
    m_source = nullptr;   // the version's bytes are let go with the dialog
    closeSocket();
    QDialog::done(QDialog::Rejected);   // hides
    // ended is emitted only after the dialog is hidden and the socket closed.
    emit ended();
}

void CSendFileByIM::onOK()
{
    // Only an idle dialog acts, so a second click or a click after the end is ignored.
    if (m_ended || m_control.state() != transfer::Idle)
        return;
    m_btnOK->setEnabled(false);
    if (m_direction == SendMode) {
        // Running is set before the thread starts, so from now on onCancel asks the thread to stop
        // instead of ending the dialog.
        m_control.setState(transfer::Running);
        startThread();
        return;
    }
    // answering(true) marks the start of the user's choice; answering(false) follows when the user
    // cancels it.
    emit answering(true);
    QString target = askTarget(m_strFileName);
    // A file that could not be saved there is refused now, before the answer brings its bytes;
    // the user names another place or cancels.
    while (!target.isEmpty() && !m_quiet) {
        const transfer::TargetCheck check = transfer::check_target(target.toStdString());
        if (check.ok())
            break;
        tell(transfer::target_message(QFileInfo(target).fileName().toStdString(), check), "ERROR");
        // Each retry suggests the refused file's own name; cancelling the save dialog gives an
        // empty target and leaves the loop.
        target = m_quiet ? QString() : askTarget(QFileInfo(target).fileName());
    }
    if (m_quiet)
        return;   // the program ended meanwhile, and refused the offer
    if (target.isEmpty()) {
        emit answering(false);
        if (m_withdrawn) {
            end();   // the sender went away while the user chose
            return;
        }
        m_btnOK->setEnabled(true);   // no answer yet: the offer stays open
        return;
    }
    releaseWatch();
    // The sender went away while the user chose: nothing can come, and a file of no bytes would
    // otherwise replace the chosen one as if it had been sent.
    if (m_withdrawn) {
        tell(transfer::receive_message(transfer::ReceiveOutcome::Failed, m_strFileName.toStdString(),
                                       MYLIB_SOCKET_PEER_CLOSED),
             "ERROR");
        m_control.setState(transfer::Finished);
        end();
        return;
    }
    // Accept goes out only after the target is checked and the watch released, so a late
    // withdrawal no longer ends the dialog.
    if (transfer::answer_offer(m_socket, true) != MYLIB_SOCKET_OK) {
        tell(transfer::receive_message(transfer::ReceiveOutcome::Failed, m_strFileName.toStdString()), "ERROR");
        m_control.setState(transfer::Finished);
        end();
        return;
    }
    m_target = target;
    // While receiving, Cancel becomes Suspend; onCancel then only requests cancellation from the
    // thread.
    m_btnCancel->setText(QStringLiteral("Suspend"));
    m_control.setState(transfer::Running);
    startThread();
}

QString CSendFileByIM::askTarget(const QString& name)
{
    const Asking asking(m_asking);
    return FileDialogs::saveFile(this, QStringLiteral("receivedFile"), QStringLiteral("Save As"), name,
                                 QStringLiteral("All files (*)"));
}

void CSendFileByIM::startThread()
{
    // Assigning to a std::thread that is still joinable terminates the program, so an earlier
    // thread, as after a rejected send offered again, is joined first.
    joinThread();
    if (m_direction == SendMode) {
        // The job carries its own copies of names and address; the thread shares m_control and the
        // reporter with the dialog.
        transfer::SendJob job{m_strIP.toStdString(), m_port, m_strUser.toStdString(), m_strFileName.toStdString(),
                              m_nLength, m_source};
        m_thread = std::thread([this, job] {
            int error = 0;
            const transfer::SendOutcome outcome = transfer::send_file(job, m_control, *m_reporter, &error);
            // The outcome comes back by a queued call, so sendFinished runs on the dialog's
            // thread.
            QMetaObject::invokeMethod(this, [this, outcome, error] { sendFinished(outcome, error); },
                                      Qt::QueuedConnection);
        });
    } else {
        transfer::ReceiveJob job{m_socket, m_strFileName.toStdString(), m_nLength, m_target.toStdString()};
        // Clearing m_socket keeps shutdown and onCancel from answering or closing a socket the
        // thread now holds.
        m_socket = MYLIB_INVALID_SOCKET;   // the receive closes it
        m_thread = std::thread([this, job] {
            int error = 0;
            const transfer::ReceiveOutcome outcome = transfer::receive_file(job, m_control, *m_reporter, &error);
            QMetaObject::invokeMethod(this, [this, outcome, error] { receiveFinished(outcome, error); },
                                      Qt::QueuedConnection);
        });
    }
}

void CSendFileByIM::sendFinished(transfer::SendOutcome outcome, int error)
{
    // The thread's last act is posting this call, so the join only waits for it to return.
    joinThread();
    // With m_nLength 0 the bar is left as it is rather than filled.
    if (outcome == transfer::SendOutcome::Completed && m_nLength > 0)
        m_wndProgress->setValue(m_wndProgress->maximum());
    tell(transfer::send_message(outcome, m_strFileName.toStdString(), error), transfer::send_caption(outcome));
    if (outcome == transfer::SendOutcome::Rejected) {
        // The dialog stays; "Send" offers the file again over a new connection.
        setWindowTitle(SendCaption);
        m_btnCancel->setEnabled(true);
        m_btnOK->setEnabled(true);
        // Back to Idle, so onOK and onCancel treat the file as not yet sent.
        m_control.setState(transfer::Idle);
        return;
    }
    m_control.setState(transfer::Finished);
    end();
}

void CSendFileByIM::receiveFinished(transfer::ReceiveOutcome outcome, int error)
{
    joinThread();
    tell(transfer::receive_message(outcome, m_strFileName.toStdString(), error), transfer::receive_caption(outcome));
    // Every receive outcome ends the dialog; unlike a send, there is no retry.
    m_control.setState(transfer::Finished);
    end();
}

void CSendFileByIM::onCancel()
{
    // Idle refuses an open offer and closes; Running only asks the thread to stop, and its finish
    // call ends the dialog; Finished closes.
    switch (m_control.state()) {
    case transfer::Idle:
        releaseWatch();
        if (m_direction == ReceiveMode && m_socket != MYLIB_INVALID_SOCKET)
            transfer::answer_offer(m_socket, false);
        end();
        break;
    case transfer::Running:
        m_control.requestCancel();
        break;
    case transfer::Finished:
        end();
        break;
    default:
        break;
    }
}

void CSendFileByIM::closeEvent(QCloseEvent* event)
{
    // The window's close box is routed through onCancel, so a running transfer is asked to stop
    // and the dialog stays until it reports; the event itself is always ignored.
    event->ignore();
    if (!m_ended)
        onCancel();
}
