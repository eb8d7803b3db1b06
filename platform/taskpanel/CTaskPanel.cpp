// The task panel: lays its groups out top to bottom in a scroll area and gives them its theme.
//
// Theme 0 is a flat classic grey, 2 a soft blue with rounded gradient captions, 6 a classic
// white panel with dark blue captions; the groups paint their own captions from theme().
#include "CTaskPanel.h"

#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

struct PanelLook {
    QColor background;
    int margin;    // around the stack of groups
    int spacing;   // between two groups
};

PanelLook panelLook(int theme)
{
    switch (theme) {
    case 0: return {QColor(0xD4, 0xD0, 0xC8), 4, 4};
    case 2: return {QColor(0xD6, 0xDF, 0xF5), 10, 12};
    default: return {QColor(0xFF, 0xFF, 0xFF), 6, 6};
    }
}

} // namespace

CTaskPanel::CTaskPanel(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    m_layout = new QVBoxLayout(content);
    m_layout->addStretch(1);   // keeps the groups at the top at their own heights
    scroll->setWidget(content);

    setTheme(m_theme);
}

void CTaskPanel::setTheme(int style)
{
    m_theme = (style == 0 || style == 2) ? style : 6;
    const PanelLook look = panelLook(m_theme);
    QWidget* content = m_layout->parentWidget();
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, look.background);
    content->setPalette(palette);
    m_layout->setContentsMargins(look.margin, look.margin, look.margin, look.margin);
    m_layout->setSpacing(look.spacing);
    for (CTaskPanelGroup* g : m_groups)
        g->update();
    update();
}

CTaskPanelGroup* CTaskPanel::addGroup(const QString& caption, QWidget* item)
{
    auto* g = new CTaskPanelGroup(caption, item, this);
    m_layout->insertWidget(m_layout->count() - 1, g);   // before the closing stretch
    const int index = groupCount();
    m_groups.push_back(g);
    connect(g, &CTaskPanelGroup::expandedChanged, this,
            [this, index](bool expanded) { emit groupExpandedChanged(index, expanded); });
    return g;
}

CTaskPanelGroup* CTaskPanel::group(int index) const
{
    return index >= 0 && index < groupCount() ? m_groups[static_cast<size_t>(index)] : nullptr;
}

int CTaskPanel::groupOf(const QWidget* w) const
{
    for (; w; w = w->parentWidget()) {
        for (int i = 0; i < groupCount(); ++i) {
            if (m_groups[static_cast<size_t>(i)] == w)
                return i;
        }
    }
    return -1;
}
