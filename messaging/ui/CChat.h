// A chat window with one peer: the history (the peer's lines in blue, one's own in red), the line
// being typed and "Send". Closing only hides it.
#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;
class QTextEdit;

class CChat : public QDialog {
    Q_OBJECT
public:
    // Sends one line to the peer's address; 0 when it went out.
    using Sender = std::function<int(const std::string& ip, const std::string& text)>;

    static constexpr const char* CaptionPrefix = "Chat With ";
    static constexpr const char* SendCaption = "Send";
    static constexpr const char* NotSentMark = " (not sent)";

    CChat(const QString& name, const QString& ip, const QString& ownName, Sender sender);

    const QString& peerName() const { return m_strName; }
    const QString& peerAddress() const { return m_strIP; }
    QTextEdit* history() const { return m_wndHistory; }
    QPlainTextEdit* input() const { return m_wndInput; }
    QPushButton* sendButton() const { return m_wndSend; }

    // How many lines the history keeps; a smaller number drops the oldest lines at once.
    int historyLines() const { return m_historyLines; }
    void setHistoryLines(int lines);
    // The window goes to another peer: its title, its history and the line being typed start anew.
    void setPeer(const QString& name, const QString& ip);

    // The peer's lines the history holds now (the user's own are not counted).
    int peerLines() const;

    // Appends one of the peer's lines.
    void AddIncomingMessage(const QString& text);
    // Appends several of the peer's lines at once, laid out once.
    void AddIncomingMessages(const QStringList& texts);
    void OnSend();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void appendLines(const QString& who, const QStringList& texts, const QColor& colour, bool fromPeer);

    QTextEdit* m_wndHistory;
    QPlainTextEdit* m_wndInput;
    QPushButton* m_wndSend;
    QString m_strName;
    QString m_strIP;
    QString m_ownName;
    Sender m_sender;
    int m_historyLines = 0;
};
