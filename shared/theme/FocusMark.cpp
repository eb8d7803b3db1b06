// The focus ring of the flat look, for flat frames and for radio buttons and check boxes.
#include "FocusMark.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

FocusMark::FocusMark(QWidget* control) : ControlOverlay(control, QStringLiteral("focusMark")) {}

// A null control gets no mark; a control that already has one gets the same object back, so
// repeated calls never stack two overlays.
FocusMark* FocusMark::apply(QWidget* control)
{
    if (!control)
        return nullptr;
    if (FocusMark* existing = of(control))
        return existing;
    return new FocusMark(control);
}

FocusMark* FocusMark::of(const QWidget* control)
{
    return overlayOf<FocusMark>(control);
}

void FocusMark::paintRing(QPainter& painter, const QRect& rect, int width, const QWidget* control)
{
    // Building the colour from rgb() drops the alpha, so a translucent highlight still paints an
    // opaque ring.
    const QColor color(control->palette().color(QPalette::Active, QPalette::Highlight).rgb());
    // Each pass draws a one-pixel frame inset by i more; a 10×6 rect with width 2 gives a 10×6
    // frame and an 8×4 frame inside it.
    for (int i = 0; i < width; ++i) {
        const QRect ring = rect.adjusted(i, i, -i, -i);
        // Once the inset collapses the rect (a 6-high rect reaches height 0 at i = 3), nothing
        // more fits, so painting stops.
        if (ring.width() <= 0 || ring.height() <= 0)
            return;
        painter.fillRect(ring.left(), ring.top(), ring.width(), 1, color);
        painter.fillRect(ring.left(), ring.bottom(), ring.width(), 1, color);
        painter.fillRect(ring.left(), ring.top(), 1, ring.height(), color);
        painter.fillRect(ring.right(), ring.top(), 1, ring.height(), color);
    }
}

QRect FocusMark::ringRect() const
{
    // Over a widget that is not a button the ring runs around the whole overlay.
    const auto* button = qobject_cast<const QAbstractButton*>(parentWidget());
    if (!button)
        return rect();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    // A check box asks for the check box focus rect; every other button is laid out as a radio
    // button.
    const QStyle::SubElement label =
        qobject_cast<const QCheckBox*>(button) ? QStyle::SE_CheckBoxFocusRect : QStyle::SE_RadioButtonFocusRect;
    // A label rect at (20,3) sized 40×14 grows to (18,2) sized 44×16 before it is clipped to the
    // control.
    const QRect text = button->style()->subElementRect(label, &option, button);
    // One pixel of air between the ring and the letters, as far as the control reaches.
    return text.isValid() ? text.adjusted(-2, -1, 2, 1).intersected(rect()) : rect();
}

void FocusMark::paintEvent(QPaintEvent*)
{
    if (!parentWidget()->hasFocus())
        return;
    QPainter painter(this);
    paintRing(painter, ringRect(), LabelRingWidth, parentWidget());
}
