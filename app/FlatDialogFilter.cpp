// The application-wide filter that puts the flat frames on the program's dialogs.
#include "FlatDialogFilter.h"

#include "CFlatCtrl.h"

#include <QColorDialog>
#include <QDialog>
#include <QErrorMessage>
#include <QEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QVariant>

namespace {
// Marks a dialog that was given its frames, so that showing it again adds nothing.
constexpr const char* FlatFramesProperty = "quilletFlatFrames";
}  // namespace

FlatDialogFilter::FlatDialogFilter(QObject* parent) : QObject(parent) {}

bool FlatDialogFilter::isOwnDialog(const QDialog* dialog)
{
    return dialog && !qobject_cast<const QMessageBox*>(dialog) && !qobject_cast<const QFileDialog*>(dialog)
           && !qobject_cast<const QInputDialog*>(dialog) && !qobject_cast<const QProgressDialog*>(dialog)
           && !qobject_cast<const QColorDialog*>(dialog) && !qobject_cast<const QFontDialog*>(dialog)
           && !qobject_cast<const QErrorMessage*>(dialog);
}

int FlatDialogFilter::applyOnce(QDialog* dialog)
{
    if (!isOwnDialog(dialog) || dialog->property(FlatFramesProperty).toBool())
        return 0;
    dialog->setProperty(FlatFramesProperty, true);
    return CFlatCtrl::applyTo(dialog);
}

bool FlatDialogFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the application passes here, so the cheap test comes first.
    if (event->type() == QEvent::Show && watched->isWidgetType())
        if (auto* dialog = qobject_cast<QDialog*>(watched))
            applyOnce(dialog);
    return QObject::eventFilter(watched, event);
}
