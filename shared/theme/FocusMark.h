// The focus mark of the flat look: a ring in the highlight colour around whatever holds the
// keyboard focus, where the style's own mark is a few faint pixels or lies under a flat frame.
#pragma once
#include "ControlOverlay.h"

class QPainter;

// An overlay of a radio button or check box that rings its label while the control has the
// focus.
class FocusMark : public ControlOverlay {
    Q_OBJECT
public:
    // Gives `control` its mark; a control that has one keeps its one mark. Returns the mark.
    static FocusMark* apply(QWidget* control);
    // The mark over `control`, or null.
    static FocusMark* of(const QWidget* control);
    // Paints a ring `width` pixels wide just inside `rect`, in `control`'s highlight colour.
    static void paintRing(QPainter& painter, const QRect& rect, int width, const QWidget* control);

    // Pixels of the ring around a label.
    static constexpr int LabelRingWidth = 1;
    // Pixels of the ring that replaces a flat frame while its control has the focus.
    static constexpr int FrameRingWidth = 2;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FocusMark(QWidget* control);
    // Around the control's label as its style lays it out, inside the control.
    QRect ringRect() const;
};
