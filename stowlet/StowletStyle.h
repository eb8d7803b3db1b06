// The look of the check-in dialog (font and control frames), kept in one place.
#pragma once

class QWidget;

// Gives a dialog and its controls the program's font and frames. Call it before laying out,
// since the layout is measured in the font's dialog units.
void applyDialogStyle(QWidget* dialog);
