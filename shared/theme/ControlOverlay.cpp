// The overlay's place over its control.
#include "ControlOverlay.h"

#include <QEvent>

ControlOverlay::ControlOverlay(QWidget* control, const QString& name) : QWidget(control)
{
    setObjectName(name);
    // Lets clicks fall through to the control underneath; the geometry set next covers the
    // control's whole area.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->rect());
    control->installEventFilter(this);
    // Raising lifts the overlay above the control's children that already exist.
    raise();
    show();
}

bool ControlOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(parentWidget()->rect());
            break;
        case QEvent::ChildAdded:
            // A child added later would cover the overlay.
            raise();
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // Repaints so whatever the overlay draws tracks the control's focus state.
            update();
            break;
        default:
            break;
        }
    }
    // Never swallows an event, so the control still gets every event it would without the overlay.
    return QWidget::eventFilter(watched, event);
}
