// The memo view: an edit over the whole view that scrolls both ways and wraps no line.
#include "CMemoView.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

CMemoView::CMemoView(QWidget* parent) : QWidget(parent), m_edit(new QPlainTextEdit(this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
}

void CMemoView::setMemo(const QString& memo)
{
    m_edit->setPlainText(memo);
}

QString CMemoView::memo() const
{
    return m_edit->toPlainText();
}
