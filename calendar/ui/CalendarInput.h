// The calendar control's input: mouse and keys, selection by click, in-place editing of
// subjects, dragging and resizing events, and deleting them; the control keeps what is shown.
#pragma once
#include "CalendarPainter.h"

#include <QObject>
#include <QPoint>

#include <optional>

class QContextMenuEvent;
class QHelpEvent;
class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QWheelEvent;

namespace calui {

class CalendarControl;

// Edit operations announced before they are carried out.
enum EditOperation { EditDeleteEvent = 13 };

class CalendarInput : public QObject {
    Q_OBJECT
public:
    enum class DragMode { None, Move, ResizeBegin, ResizeEnd, SelectTime };

    explicit CalendarInput(CalendarControl* control);
    ~CalendarInput() override;

    bool isEditingSubject() const;
    DragMode dragMode() const { return m_drag; }
    // Starts editing the subject of the first selected event in place.
    bool editSubject();
    // Starts creating an event in the selected time with `text` as the start of its subject.
    bool createInPlace(const QString& text);
    void commitInPlaceEdit();
    void cancelInPlaceEdit();
    // Puts the editor over what it edits again, after the view moved.
    void placeEditor();

    // Deletes the selected events, announcing each first; an occurrence asks whether the
    // occurrence or the series goes. Returns how many were deleted.
    int deleteSelectedEvents();

    void enableToolTips(bool on) { m_toolTips = on; }
    bool toolTipsEnabled() const { return m_toolTips; }
    void hideToolTip();

    // The control's input events.
    void mousePress(QMouseEvent* e);
    void mouseMove(QMouseEvent* e);
    void mouseRelease(QMouseEvent* e);
    void mouseDoubleClick(QMouseEvent* e);
    void contextMenu(QContextMenuEvent* e);
    void keyPress(QKeyEvent* e);
    void wheel(QWheelEvent* e);
    void toolTip(QHelpEvent* e);

private:
    cal::Minutes snap(cal::Minutes t) const;
    // Selects the time cell or day under a hit; returns where the selection starts.
    cal::Minutes selectTimeAt(const HitInfo& hit);
    void finishDrag(const QPoint& pos);
    cal::CalendarEvent draggedEvent(const QPoint& pos) const;
    bool storeChange(const cal::CalendarEvent& changed);
    bool addInPlace(const QString& subject);
    QRect editorRect() const;

    CalendarControl* m_control;
    QLineEdit* m_editor;                     // a child of the control, deleted with the input
    std::optional<EventKey> m_editing;       // the event whose subject is edited
    // The subject as the editor showed it (cut to the editor's longest text): left so, the
    // event keeps its own.
    QString m_shownSubject;
    bool m_creating = false;
    bool m_toolTips = false;
    DragMode m_drag = DragMode::None;
    bool m_pressed = false;
    QPoint m_pressPos;
    HitInfo m_pressHit;
    bool m_clickOnSelected = false;
    cal::CalendarEvent m_dragEvent;
    cal::Minutes m_dragAnchorTime = 0;
};

}  // namespace calui
