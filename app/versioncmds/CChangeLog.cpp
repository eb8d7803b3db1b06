// The change-log dialog.
#include "CChangeLog.h"

#include "CFlatCtrl.h"
#include "DialogUnits.h"

#include <QPlainTextEdit>
#include <QPushButton>

// The flags give a title bar, a system menu and a close box. The text is kept in m_strText
// unchanged.
CChangeLog::CChangeLog(QWidget* parent, const QString& text)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_strText(text)
{
    setWindowTitle(QStringLiteral("Change Log"));
    setModal(true);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("IDOK"));
    // As the default button, OK is pressed by Enter.
    m_ok->setDefault(true);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("IDC_CHANGE_LOG"));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus out of the box instead of typing a tab.
    m_edit->setTabChangesFocus(true);
    // The box breaks lines at LF; a CR of a CR LF pair would show as a stray mark.
    QString shown = m_strText;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_edit->setPlainText(shown);
    setTabOrder(m_ok, m_edit);

    // Sizes are dialog units scaled to the dialog's font.
    const DialogUnits du(font());
    m_ok->setGeometry(du.h(75), du.v(149), du.h(50), du.v(14));
    m_edit->setGeometry(du.h(7), du.v(7), du.h(194), du.v(132));
    setFixedSize(du.h(208), du.v(170));
    CFlatCtrl::applyTo(this);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // The focus starts on OK, so Enter closes the dialog right away.
    m_ok->setFocus();
}
