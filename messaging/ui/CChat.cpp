// Chat window: lines go in as plain text with their colour and size, and the history keeps the most
// recent ones only.
#include "CChat.h"

#include "CFlatCtrl.h"
#include "DialogUnits.h"
#include "MessagingLimits.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

CChat::CChat(const QString& name, const QString& ip, const QString& ownName, Sender sender)
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_strName(name), m_strIP(ip), m_ownName(ownName), m_sender(std::move(sender))
{
    setObjectName(QStringLiteral("CChat"));
    setWindowTitle(QString::fromLatin1(CaptionPrefix) + m_strName);
    const DialogUnits du(font());
    setFixedSize(du.h(251), du.v(187));

    m_wndHistory = new QTextEdit(this);
    m_wndHistory->setObjectName(QStringLiteral("History"));
    m_wndHistory->setReadOnly(true);
    m_wndHistory->setAcceptRichText(false);
    m_wndHistory->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A peer that writes without end must not fill the memory: the oldest lines go.
    setHistoryLines(im_limits::ChatHistoryLines);
    m_wndHistory->document()->setUndoRedoEnabled(false);
    m_wndHistory->setGeometry(du.h(7), du.v(7), du.h(237), du.v(122));

    m_wndInput = new QPlainTextEdit(this);
    m_wndInput->setObjectName(QStringLiteral("Input"));
    m_wndInput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_wndInput->setGeometry(du.h(7), du.v(138), du.h(172), du.v(40));

    m_wndSend = new QPushButton(QString::fromLatin1(SendCaption), this);
    m_wndSend->setObjectName(QStringLiteral("Send"));
    m_wndSend->setDefault(true);
    m_wndSend->setAutoDefault(false);
    m_wndSend->setGeometry(du.h(194), du.v(146), du.h(50), du.v(24));
    connect(m_wndSend, &QPushButton::clicked, this, &CChat::OnSend);

    CFlatCtrl::apply(m_wndHistory);
    CFlatCtrl::apply(m_wndInput);
    CFlatCtrl::apply(m_wndSend);
    m_wndInput->setFocus();
}

void CChat::setHistoryLines(int lines)
{
    if (lines == m_historyLines)
        return;
    m_historyLines = lines;
    // One more block than lines, for the empty one after the last line end.
    m_wndHistory->document()->setMaximumBlockCount(lines + 1);
}

void CChat::setPeer(const QString& name, const QString& ip)
{
    m_strName = name;
    m_strIP = ip;
    setWindowTitle(QString::fromLatin1(CaptionPrefix) + m_strName);
    m_wndHistory->clear();
    m_wndInput->clear();
}

namespace {

// Marks the text of the peer's lines, so the lines can be told from one's own later.
constexpr int PeerLineProperty = QTextFormat::UserProperty;

}  // namespace

void CChat::appendLines(const QString& who, const QStringList& texts, const QColor& colour, bool fromPeer)
{
    // Only the lines the history keeps are laid out: a burst larger than the history shows its end.
    const qsizetype first = std::max<qsizetype>(0, texts.size() - m_historyLines);
    QString lines;
    for (qsizetype i = first; i < texts.size(); ++i)
        lines += who + QLatin1Char(':') + texts[i] + QLatin1Char('\n');
    QTextCursor cursor(m_wndHistory->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setFontPointSize(10);
    format.setForeground(colour);
    format.setProperty(PeerLineProperty, fromPeer);
    // Names and lines come from the network: plain text, never markup.
    cursor.insertText(lines, format);
    m_wndHistory->setTextCursor(cursor);
    m_wndHistory->ensureCursorVisible();
}

int CChat::peerLines() const
{
    int lines = 0;
    // A block with text has a first fragment, which carries the mark of its line.
    for (QTextBlock b = m_wndHistory->document()->begin(); b.isValid(); b = b.next())
        if (!b.text().isEmpty() && b.begin().fragment().charFormat().boolProperty(PeerLineProperty))
            ++lines;
    return lines;
}

void CChat::AddIncomingMessage(const QString& text)
{
    AddIncomingMessages({text});
}

void CChat::AddIncomingMessages(const QStringList& texts)
{
    appendLines(m_strName, texts, QColor(0, 0, 255), true);
}

void CChat::OnSend()
{
    const QString text = m_wndInput->toPlainText();
    const int result = m_sender ? m_sender(m_strIP.toStdString(), text.toStdString()) : -1;
    // The whole line as typed; the peer gets what one packet carries of it.
    appendLines(m_ownName, {result == 0 ? text : text + QString::fromLatin1(NotSentMark)}, QColor(255, 0, 0), false);
    m_wndInput->clear();
}

void CChat::closeEvent(QCloseEvent* event)
{
    // The window and its history stay; the peer's next line shows it again.
    hide();
    event->ignore();
}
