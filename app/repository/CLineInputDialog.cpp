// The layout shared by the one-line name dialogs.
#include "CLineInputDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CLineInputDialog::CLineInputDialog(const QString& title, const QString& prompt, const QString& cancelCaption,
                                   QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    // All widgets are children of the dialog, which deletes them with itself.
    auto* label = new QLabel(prompt, this);
    m_edit = new QLineEdit(this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(cancelCaption, this);
    // OK is the default button, so Enter in the line presses it.
    m_ok->setDefault(true);

    auto* buttons = new QHBoxLayout;
    // The stretch pushes both buttons to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);

    // accept is virtual, so this connection runs the subclass's override, where the text is taken
    // or checked.
    connect(m_ok, &QPushButton::clicked, this, &CLineInputDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CLineInputDialog::reject);
}
