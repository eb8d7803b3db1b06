// The status panes of the main window and their widths.
#include "FrameStatusBar.h"

#include "FrameLayout.h"
#include "StatusPane.h"

#include <QStatusBar>

// Pane i shows the caption of StatusField i and gets the object name StatusPane0, StatusPane1 and
// so on, so panes can be found by name.
FrameStatusBar::FrameStatusBar(QStatusBar* bar)
{
    for (int i = 0; i < StatusFieldCount; ++i) {
        auto* pane = new StatusPane(status_text(static_cast<StatusField>(i)), bar);
        pane->setObjectName(QStringLiteral("StatusPane%1").arg(i));
        bar->addWidget(pane);
        m_panes[static_cast<size_t>(i)] = pane;
    }
}

StatusPane* FrameStatusBar::pane(int index) const
{
    // Out-of-range indexes such as -1 give null instead of reading past the array.
    return index >= 0 && index < StatusFieldCount ? m_panes[static_cast<size_t>(index)] : nullptr;
}

void FrameStatusBar::show(StatusField field, const QString& value)
{
    pane(field)->setText(status_text(field, value));
}

void FrameStatusBar::setWidths(int clientWidth)
{
    const auto widths = status_pane_widths(clientWidth);
    // For a client width of 900 the panes get 300, 400 and 200.
    for (size_t i = 0; i < m_panes.size(); ++i)
        m_panes[i]->setPaneWidth(widths[i]);
}
