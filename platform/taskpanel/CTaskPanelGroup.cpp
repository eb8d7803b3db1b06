// A task-panel group: a caption bar in the panel's theme above one content widget.
//
// A click on the caption expands or collapses the group; a collapsed group keeps only its
// caption. Being shown is the group's own flag: a hidden group takes no room in the panel.
#include "CTaskPanel.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kFrame = 4;    // border and padding around the content
constexpr int kRadius = 5;   // of the rounded caption corners

struct GroupLook {
    QColor captionFrom;   // caption fill, left to right
    QColor captionTo;
    QColor text;
    QColor mark;          // the expand/collapse chevron
    bool bold;
    bool rounded;
    bool raised;          // a classic 3D bevel around the caption
    QColor contentFill;
    QColor contentBorder;
};

GroupLook groupLook(int theme, bool special)
{
    const QColor white(0xFF, 0xFF, 0xFF);
    switch (theme) {
    case 0: {
        const QColor face = special ? QColor(0x80, 0x80, 0x80) : QColor(0xD4, 0xD0, 0xC8);
        const QColor text = special ? white : QColor(0, 0, 0);
        return {face, face, text, text, special, false, true, white, QColor(0x80, 0x80, 0x80)};
    }
    case 2: {
        const QColor blue(0x21, 0x5D, 0xC6);
        const QColor pale(0xEE, 0xF3, 0xFD);
        if (special)
            return {QColor(0x1C, 0x5A, 0xD8), QColor(0x4A, 0x7F, 0xE8), white, blue, true, true, false, pale, white};
        return {white, QColor(0xC6, 0xD3, 0xF7), blue, blue, true, true, false, pale, white};
    }
    default: {
        const QColor navy(0x0A, 0x24, 0x6A);
        const QColor grey(0xF4, 0xF4, 0xF4);
        if (special)
            return {navy, QColor(0xA6, 0xCA, 0xF0), white, navy, true, false, false, grey, navy};
        return {navy, navy, white, white, true, false, false, grey, navy};
    }
    }
}

int captionHeight(const QWidget* w)
{
    QFont bold = w->font();
    bold.setBold(true);
    return std::max(24, QFontMetrics(bold).height() + 10);
}

// The chevron points up while the group is open (a click folds it) and down while it is closed.
void paintChevron(QPainter& p, const QPoint& centre, bool expanded, const QColor& colour)
{
    const int dy = expanded ? -2 : 2;
    QPainterPath path;
    path.moveTo(centre.x() - 4, centre.y() - dy);
    path.lineTo(centre.x(), centre.y() + dy);
    path.lineTo(centre.x() + 4, centre.y() - dy);
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

} // namespace

CTaskPanelGroup::CTaskPanelGroup(const QString& caption, QWidget* item, CTaskPanel* panel)
    : QWidget(panel), m_caption(caption), m_item(item), m_panel(panel)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kFrame, captionHeight(this) + kFrame, kFrame, kFrame);
    if (m_item) {
        layout->addWidget(m_item);   // the group becomes the item's parent
        m_item->setVisible(m_expanded);
    }
}

void CTaskPanelGroup::setShown(bool shown)
{
    m_shown = shown;
    setVisible(shown);
}

void CTaskPanelGroup::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    // A collapsed group is its caption alone, without the frame around the content.
    const int pad = expanded ? kFrame : 0;
    layout()->setContentsMargins(pad, captionHeight(this) + pad, pad, pad);
    if (m_item)
        m_item->setVisible(expanded);
    updateGeometry();
    update();
    emit expandedChanged(expanded);
}

void CTaskPanelGroup::setSpecial(bool special)
{
    if (m_special == special)
        return;
    m_special = special;
    update();
}

void CTaskPanelGroup::paintEvent(QPaintEvent*)
{
    const int theme = m_panel ? m_panel->theme() : 6;
    const GroupLook look = groupLook(theme, m_special);
    const QRect caption(0, 0, width(), captionHeight(this));
    QPainter p(this);

    if (m_expanded) {
        const QRect content(0, caption.bottom() + 1, width(), height() - caption.height());
        p.fillRect(content, look.contentFill);
        p.setPen(look.contentBorder);
        p.drawRect(content.adjusted(0, 0, -1, -1));
    }

    QLinearGradient fill(caption.topLeft(), caption.topRight());
    fill.setColorAt(0, look.captionFrom);
    fill.setColorAt(1, look.captionTo);
    if (look.rounded) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(caption);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(caption.adjusted(0, 0, 0, kRadius)), kRadius, kRadius);
        p.restore();
    } else {
        p.fillRect(caption, fill);
    }
    if (look.raised) {
        p.setPen(QColor(0xFF, 0xFF, 0xFF));
        p.drawLine(caption.topLeft(), caption.topRight());
        p.drawLine(caption.topLeft(), caption.bottomLeft());
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawLine(caption.bottomLeft(), caption.bottomRight());
        p.drawLine(caption.topRight(), caption.bottomRight());
    }

    const QPoint markCentre(caption.right() - 14, caption.center().y());
    p.setRenderHint(QPainter::Antialiasing);
    if (theme == 2) {
        p.setPen(QColor(0x8C, 0xA4, 0xD9));
        p.setBrush(QColor(0xFF, 0xFF, 0xFF));
        p.drawEllipse(QPointF(markCentre), 8, 8);
    }
    paintChevron(p, markCentre, m_expanded, look.mark);

    QFont font = p.font();
    font.setBold(look.bold);
    p.setFont(font);
    p.setPen(look.text);
    const QRect textRect = caption.adjusted(8, 0, -28, 0);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font).elidedText(m_caption, Qt::ElideRight, textRect.width()));
}

void CTaskPanelGroup::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && event->position().y() < captionHeight(this)) {
        setExpanded(!m_expanded);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
