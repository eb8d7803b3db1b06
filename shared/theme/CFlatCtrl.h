// The flat one-pixel frame that the programs' dialogs give their edits, buttons, combo boxes,
// rich edits and framed labels in place of the sunken border.
#pragma once
#include "ControlOverlay.h"

#include <QColor>

// A CFlatCtrl is an overlay of one control that paints the frame on top of whatever the
// control draws: the outer pixel ring, and for a control whose own border is
// thicker than one pixel (an edit), the ring inside it in the window background colour.
// While the control has the keyboard focus, a ring in the highlight colour takes the frame's
// place, since the frame covers the style's own focus mark.
class CFlatCtrl : public ControlOverlay {
    Q_OBJECT
public:
    // Gives the flat frame to every line edit, push button, combo box, text edit and framed
    // label inside `dialog` (not to the parts inside a combo box or spin box, and not to a
    // label without a frame of its own). Radio buttons and check boxes get a focus mark
    // (FocusMark) instead. Controls added later need apply().
    // Returns how many controls took the frame.
    static int applyTo(QWidget* dialog);
    // Gives the flat frame to one control of any kind; a control that has it already keeps
    // its one frame. Returns the frame, owned by the control.
    static CFlatCtrl* apply(QWidget* control);
    // The frame over `control`, or null.
    static CFlatCtrl* of(const QWidget* control);

    // Colour of the frame's top and left edges (topLeft) or of its bottom and right edges,
    // for the command-bar theme in use.
    static QColor GetBorderColor(bool topLeft);
    // The same for a given theme number: themes 0 and 1 give a sunken edge in the button
    // shadow and highlight colours; 2, 3 and any other give one colour all round.
    static QColor borderColorForTheme(int theme, bool topLeft);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit CFlatCtrl(QWidget* control);
    // Width of the control's own border, which decides whether the inner ring is painted.
    int controlBorderWidth() const;
};
