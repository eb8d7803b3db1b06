// A status-bar pane whose wanted width comes from the frame rather than from its text.
#include "StatusPane.h"

#include <algorithm>

StatusPane::StatusPane(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Repository and file names are shown as they are, never as markup.
    setTextFormat(Qt::PlainText);
}

void StatusPane::setPaneWidth(int width)
{
    m_width = std::max(width, 0);
    updateGeometry();
}

QSize StatusPane::sizeHint() const
{
    return {m_width, QLabel::sizeHint().height()};
}

// The panes must never keep the window from getting narrower.
QSize StatusPane::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}
