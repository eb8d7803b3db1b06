// The main window's status bar: its three panes, which own their captions.
#pragma once
#include "StatusText.h"

#include <QString>
#include <array>

class QStatusBar;
class StatusPane;

class FrameStatusBar {
public:
    // Adds the panes, each showing its caption, to `bar`.
    explicit FrameStatusBar(QStatusBar* bar);

    StatusPane* pane(StatusField field) const { return m_panes[static_cast<size_t>(field)]; }
    // Null outside the three panes.
    StatusPane* pane(int index) const;
    // The pane's caption followed by `value`; the caption alone for an empty value.
    void show(StatusField field, const QString& value = QString());
    void setWidths(int clientWidth);

private:
    std::array<StatusPane*, StatusFieldCount> m_panes{};   // owned through Qt parents
};
