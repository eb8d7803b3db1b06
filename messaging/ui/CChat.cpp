// Chat window: lines go in as plain text with their colour and size; the input holds at most what
// one chat packet carries.
#include "CChat.h"

#include "CFlatCtrl.h"
#include "DialogUnits.h"
#include "TextByteLimit.h"
#include "im_packet.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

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
    m_wndHistory->setGeometry(du.h(7), du.v(7), du.h(237), du.v(122));

    m_wndInput = new QPlainTextEdit(this);
    m_wndInput->setObjectName(QStringLiteral("Input"));
    m_wndInput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_wndInput->setGeometry(du.h(7), du.v(138), du.h(172), du.v(40));
    // What one chat packet carries, so the sender sees what the peer gets.
    connect(m_wndInput, &QPlainTextEdit::textChanged, this,
            [this] { limit_text_bytes(*m_wndInput, IM_CONTENT_WIDTH); });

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

void CChat::appendLine(const QString& who, const QString& text, const QColor& colour)
{
    QTextCursor cursor(m_wndHistory->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setFontPointSize(10);
    format.setForeground(colour);
    // Names and lines come from the network: plain text, never markup.
    cursor.insertText(who + QLatin1Char(':') + text + QLatin1Char('\n'), format);
    m_wndHistory->setTextCursor(cursor);
    m_wndHistory->ensureCursorVisible();
}

void CChat::AddIncomingMessage(const QString& text)
{
    appendLine(m_strName, text, QColor(0, 0, 255));
}

void CChat::OnSend()
{
    const QString text = m_wndInput->toPlainText();
    const int result = m_sender ? m_sender(m_strIP.toStdString(), text.toStdString()) : -1;
    appendLine(m_ownName, result == 0 ? text : text + QString::fromLatin1(NotSentMark), QColor(255, 0, 0));
    m_wndInput->clear();
}

void CChat::closeEvent(QCloseEvent* event)
{
    // The window and its history stay; the peer's next line shows it again.
    hide();
    event->ignore();
}
