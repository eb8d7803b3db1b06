// Gives every dialog of the program its flat control frames the first time it is shown.
#pragma once
#include <QObject>

class QDialog;

// Installed on the application, so that dialogs written anywhere in the program, now or later,
// get the frames without each of them asking for it. The toolkit's standard dialogs (message
// boxes, file dialogs and the like) keep their own look.
class FlatDialogFilter : public QObject {
    Q_OBJECT
public:
    explicit FlatDialogFilter(QObject* parent = nullptr);

    // Whether `dialog` is one of the program's own dialogs rather than a standard one.
    static bool isOwnDialog(const QDialog* dialog);
    // Gives `dialog` the frames unless it has them already or is a standard dialog.
    // Returns how many controls took a frame now.
    static int applyOnce(QDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
