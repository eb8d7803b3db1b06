// The memo dialog of Add File and Add Memo.
#include "CInputMemo.h"

#include "CFlatCtrl.h"
#include "DialogUnits.h"
#include "TextByteLimit.h"
#include "VersionCheckIn.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

CInputMemo::CInputMemo(QWidget* parent, const QString& memo)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_strMemo(memo)
{
    setWindowTitle(QStringLiteral("Input Memo"));
    setModal(true);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("IDOK"));
    m_ok->setDefault(true);
    m_text = new QLabel(QString::fromLatin1(PromptText), this);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("IDC_MEMO"));
    // Tab moves on to the check box instead of typing a tab.
    m_memo->setTabChangesFocus(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setPlainText(m_strMemo);
    m_watch = new QCheckBox(QStringLiteral("add this file into watch-list"), this);
    m_watch->setObjectName(QStringLiteral("IDC_WATCH_LIST"));
    // m_bWatch starts true, so the box starts checked.
    m_watch->setChecked(m_bWatch);
    setTabOrder(m_ok, m_memo);
    setTabOrder(m_memo, m_watch);

    const DialogUnits du(font());
    m_ok->setGeometry(du.h(96), du.v(185), du.h(50), du.v(14));
    // A wider face may wrap the text onto a third line: it then starts higher, never under the box.
    const int textHeight = std::max(du.v(23), m_text->heightForWidth(du.h(245)));
    const int textTop = std::max(du.v(2), std::min(du.v(11), du.v(34) - textHeight));
    m_text->setGeometry(du.h(7), textTop, du.h(245), textHeight);
    m_memo->setGeometry(du.h(7), du.v(35), du.h(252), du.v(110));
    // The check box is at least as wide as its caption needs in the current font.
    m_watch->setGeometry(du.h(7), du.v(166), std::max(du.h(154), m_watch->sizeHint().width()), du.v(10));
    setFixedSize(du.h(266), du.v(206));
    CFlatCtrl::applyTo(this);

    connect(m_ok, &QPushButton::clicked, this, &CInputMemo::accept);
    // Each toggle updates m_bWatch, which watch() reports however the dialog closes.
    connect(m_watch, &QCheckBox::toggled, this, &CInputMemo::onWatchListCheck);
    connect(m_memo, &QPlainTextEdit::textChanged, this, &CInputMemo::limitMemo);
    // textChanged was connected after setPlainText, so this call cuts a starting memo that is
    // already too long.
    limitMemo();
    m_ok->setFocus();
}

QString CInputMemo::typedMemo() const
{
    return m_memo->toPlainText();
}

void CInputMemo::accept()
{
    // The memo is taken only here, so Esc or the close box keep the starting text.
    m_strMemo = typedMemo();
    QDialog::accept();
}

void CInputMemo::onWatchListCheck(bool checked)
{
    m_bWatch = checked;
}

void CInputMemo::limitMemo()
{
    // This runs on every change of the box, typed or pasted.
    limit_text_bytes(*m_memo, MAX_MEMO_BYTES);
}
