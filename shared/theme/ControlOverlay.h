// A see-through child laid over one control to paint on top of whatever the control draws.
#pragma once
#include <QWidget>

// It lets clicks through to the control, follows the control's size, stays above the control's
// other children and repaints when the control gains or loses the keyboard focus. The control
// owns it.
class ControlOverlay : public QWidget {
    Q_OBJECT
protected:
    ControlOverlay(QWidget* control, const QString& name);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The overlay of kind T laid over `control`, or null.
    template <class T>
    static T* overlayOf(const QWidget* control)
    {
        return control ? control->findChild<T*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
};
