// The keyword dialog of the memo search.
#include "CSearch.h"

#include "CFlatCtrl.h"
#include "FindState.h"
#include "Prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CSearch::CSearch(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CSearch"));
    setWindowTitle(QStringLiteral("Search"));
    setModal(true);

    auto* prompt = new QLabel(QStringLiteral("Please Input Your KeyWord in Memo:"), this);
    m_editKeyword = new QLineEdit(this);
    m_editKeyword->setObjectName(QStringLiteral("keyword"));
    // The limit counts characters, but each character takes at least one byte, so text within it
    // can still be too long in bytes: 400 three-byte characters fit the edit yet make 1200 bytes,
    // which accept() refuses.
    m_editKeyword->setMaxLength(static_cast<int>(FindState::MaxKeywordBytes));
    prompt->setBuddy(m_editKeyword);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("IDOK"));
    // Enter in the edit presses OK, so it goes through the same byte check in accept() as a click
    // does.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    m_cancel->setObjectName(QStringLiteral("IDCANCEL"));
    connect(m_ok, &QPushButton::clicked, this, &CSearch::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CSearch::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_editKeyword);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(320);

    CFlatCtrl::applyTo(this);
}

void CSearch::accept()
{
    const QString text = m_editKeyword->text();
    // The edit counts characters; the saved keyword is limited in bytes.
    if (static_cast<size_t>(text.toUtf8().size()) > FindState::MaxKeywordBytes) {
        Prompt::error(this, QStringLiteral("The keyword can't be longer than %1 bytes!")
                                .arg(FindState::MaxKeywordBytes));
        // Returning without QDialog::accept() keeps the dialog open and leaves m_strKeyword as it
        // was: still empty, or the keyword of an earlier confirm.
        return;
    }
    // The keyword is stored only once it has passed the check, and it is stored before the dialog
    // closes, so keyword() holds it when exec() returns.
    m_strKeyword = text;
    QDialog::accept();
}
