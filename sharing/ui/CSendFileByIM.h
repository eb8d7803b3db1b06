// The transfer dialog of a file sent to an online user or offered by one: progress, and its cancel.
#pragma once
#include "FileTransfer.h"
#include "OfferWatch.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

class CSendFileByIM : public QDialog {
    Q_OBJECT
public:
    enum Direction { SendMode = 0, ReceiveMode = 1 };

    // Send mode: `user` is the sending user's own name, `address` the recipient's, `source` reads
    // the file's bytes. Receive mode: `user` is the offering user's name, `socket` the offer's
    // connection, which the dialog now owns; `fileName` is shown and suggested as it is given.
    CSendFileByIM(Direction direction, const QString& fileName, const QString& user, const QString& address,
                  mylib_socket_t socket, int32_t length, transfer::ByteSource source, QWidget* parent = nullptr);
    // Ends a running transfer without a message and waits for its thread.
    ~CSendFileByIM() override;

    // "Send" or "Accept".
    void onOK();
    // "CANCEL", "Reject" or "Suspend", Escape and the close box.
    void onCancel();
    // At exit: ends a running transfer at once without a message, refuses an open offer, and
    // waits for the thread.
    void shutdown();

    // Receive mode: `watch` tells under `key` when the sender withdraws the offer by closing its
    // connection before the user answers it; offerWithdrawn() must then be called on this
    // dialog's thread. The watch must outlive the dialog's time in Idle.
    void watchWithdrawal(OfferWatch& watch, OfferWatch::Key key);
    // The sender has closed the offer's connection: the dialog closes without a word, unless the
    // user is choosing where to save, in which case it closes when that choice is cancelled, or
    // once a place is chosen, with the receive's failure as the connection is gone and nothing
    // at that place touched.
    void offerWithdrawn();

    // Whether a save dialog or message box of this dialog is open: the dialog's code resumes once
    // it closes, so the dialog must not be deleted meanwhile.
    bool asking() const { return m_asking > 0; }
    int state() const { return m_control.state(); }
    Direction direction() const { return m_direction; }
    void setPort(int port) { m_port = port; }   // the recipient's port; IM_TCP_PORT unless a test says

    QLabel* fileNameLabel() const { return m_wndFileName; }
    QLabel* userLabel() const { return m_wndUserLabel; }
    QLabel* userText() const { return m_wndUser; }
    QProgressBar* progressBar() const { return m_wndProgress; }
    QPushButton* okButton() const { return m_btnOK; }
    QPushButton* cancelButton() const { return m_btnCancel; }

    void reject() override { onCancel(); }

signals:
    // The dialog closed for good; it may be deleted now.
    void ended();
    // Receive mode: the user has begun to answer the offer (true: Accept was pressed), or has left
    // it unanswered again (false: the save dialog was cancelled).
    void answering(bool answering);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Reporter;
    void startThread();
    void joinThread();
    // The save dialog of "Accept", offering `name`; empty when cancelled.
    QString askTarget(const QString& name);
    void sendFinished(transfer::SendOutcome outcome, int error);
    void receiveFinished(transfer::ReceiveOutcome outcome, int error);
    void tell(const std::string& text, const std::string& caption);
    void end();
    void closeSocket();
    // Stops the watch for a withdrawal; before the socket is answered, handed on or closed.
    void releaseWatch();

    Direction m_direction;
    QString m_strFileName;
    QString m_strUser;
    QString m_strIP;
    mylib_socket_t m_socket = MYLIB_INVALID_SOCKET;
    int32_t m_nLength = 0;
    transfer::ByteSource m_source;
    int m_port = IM_TCP_PORT;
    QString m_target;

    QLabel* m_wndFileName = nullptr;
    QLabel* m_wndUser = nullptr;
    QLabel* m_wndUserLabel = nullptr;
    QProgressBar* m_wndProgress = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;

    transfer::Control m_control;
    std::unique_ptr<Reporter> m_reporter;
    std::thread m_thread;
    bool m_quiet = false;      // at exit: no more boxes
    bool m_ended = false;
    OfferWatch* m_watch = nullptr;
    OfferWatch::Key m_watchKey = 0;
    bool m_withdrawn = false;  // the sender closed its connection while the user chose a target
    int m_asking = 0;          // save dialogs and message boxes of this dialog now open
};
