// The one-line name dialog of Edit File List.
#include "CInputFileName.h"

#include "CFlatCtrl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CInputFileName::CInputFileName(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Input File Name"));
    auto* label = new QLabel(QStringLiteral("Please Input File Name:"), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit1001"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_ok->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
    resize(378, 146);

    CFlatCtrl::apply(m_edit);
    CFlatCtrl::apply(m_ok);

    connect(m_ok, &QPushButton::clicked, this, &CInputFileName::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CInputFileName::reject);
}

void CInputFileName::accept()
{
    m_strInputName = m_edit->text();
    QDialog::accept();
}
