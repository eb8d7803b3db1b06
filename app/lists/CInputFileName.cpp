// The one-line name dialog of Edit File List.
#include "CInputFileName.h"

#include "CFlatCtrl.h"

#include <QLineEdit>
#include <QPushButton>

CInputFileName::CInputFileName(QWidget* parent)
    : CLineInputDialog(QStringLiteral("Input File Name"), QStringLiteral("Please Input File Name:"),
                       QStringLiteral("Cancel"), parent)
{
    // The edit is given an object name by which findChild or a style sheet can address it.
    m_edit->setObjectName(QStringLiteral("edit1001"));
    resize(378, 146);

    CFlatCtrl::apply(m_edit);
    CFlatCtrl::apply(m_ok);
}

// Takes the text as typed, with no check, so an empty or blank name is accepted; inputName()
// returns it afterwards.
void CInputFileName::accept()
{
    m_strInputName = m_edit->text();
    QDialog::accept();
}
