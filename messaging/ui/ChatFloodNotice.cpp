// The notice of dropped chat lines: one window, reused for every flood.
#include "ChatFloodNotice.h"

#include "CFlatCtrl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// With no parent the notice is a top-level window of its own, and its owner decides how long it
// lives.
ChatFloodNotice::ChatFloodNotice()
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ChatFloodNotice"));
    setWindowTitle(QString::fromLatin1(Caption));
    // Showing does not activate the window, so report() can bring it up while the user keeps
    // typing in a chat window.
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Text"));
    // Only counts go in, but a notice never reads markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setMinimumWidth(320);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OK"));
    m_ok->setDefault(true);
    CFlatCtrl::apply(m_ok);
    // OK only hides the dialog through accept(); the object stays, so the next report() fills and
    // shows the same window.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addLayout(buttons);
}

void ChatFloodNotice::report(const QString& text, bool bringUp)
{
    m_label->setText(text);
    // Without bringUp only the label changes; a hidden notice stays hidden until a later report
    // with bringUp.
    if (!bringUp)
        return;
    // Resized to the new text before it is shown, since the counts can wrap onto more lines than
    // the last time.
    adjustSize();
    showNormal();
    raise();
}
