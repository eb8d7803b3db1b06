// The check-in dialog's font and frames; the one place to change the program's look.
#include "StowletStyle.h"

#include "CFlatCtrl.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QWidget>

void applyDialogStyle(QWidget* dialog)
{
    if (!dialog)
        return;
    // The dialog is drawn in an 8-point face, and its positions are given in units of that face.
    QFont font = QApplication::font();
    font.setPointSize(8);
    dialog->setFont(font);
    // Statics carry no frame; every other control keeps its standard one.
    for (QLabel* label : dialog->findChildren<QLabel*>())
        label->setFrameShape(QFrame::NoFrame);
    // The programs' flat one-pixel frames, shared with Quillet; the file name is a framed static.
    CFlatCtrl::applyTo(dialog);
    if (QLabel* fileName = dialog->findChild<QLabel*>(QStringLiteral("IDC_FILE_NAME"))) {
        fileName->setMargin(2);  // keeps the path's first letter clear of the frame
        CFlatCtrl::apply(fileName);
    }
}
