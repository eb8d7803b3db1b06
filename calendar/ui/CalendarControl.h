// The calendar control: shows a store's events in a day, work-week, week or month view and keeps
// what is shown (the view, its days, the selection); its input lets the user select, create in
// place, edit, drag and resize them. It tells its owner what happens.
#pragma once
#include "CalendarInput.h"
#include "CalendarPainter.h"
#include "CalendarStore.h"

#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace calui {

// What the control tells its owner; every hook may be empty.
struct CalendarNotifications {
    std::function<void(QPoint)> contextMenu;        // client coordinates
    std::function<void(QPoint)> doubleClick;
    std::function<void(int key)> keyDown;           // Qt::Key
    // Setting `handled` cancels the operation for these events.
    std::function<void(int operation, const std::vector<cal::CalendarEvent>& events, bool& handled)> beforeEditOperation;
    // The events of one day just before they are shown; the hook may change them.
    std::function<void(cal::Day day, std::vector<cal::CalendarEvent>& events)> prePopulate;
    std::function<void(DrawObject&)> beforeDrawThemeObject;
    std::function<void()> shownDaysChanged;
    std::function<void()> eventsChanged;
};

class CalendarControl : public QWidget {
    Q_OBJECT
public:
    explicit CalendarControl(QWidget* parent = nullptr);
    ~CalendarControl() override;

    CalendarNotifications& notifications() { return m_sink; }
    // Mouse, keys and editing: in-place editing, dragging, deleting, tooltips.
    CalendarInput& input() { return *m_input; }

    // The store. The control owns it; null until one is set.
    void setDataProvider(std::unique_ptr<cal::CalendarStore> store);
    cal::CalendarStore* dataProvider() const { return m_store.get(); }

    // The options live in the store; without a store the defaults apply.
    const cal::CalendarOptions& options() const;
    void setOptions(const cal::CalendarOptions& options);
    // The options changed: views read them again (a day view shown next takes their scale).
    void optionsChanged();

    bool hasActiveView() const { return true; }
    cal::ViewType activeViewType() const { return m_content.type; }
    void switchActiveView(cal::ViewType type);
    // Day views: the scale interval in minutes, scrolling to the working day, one day alone.
    int scaleInterval() const { return m_content.scaleMinutes; }
    void setScaleInterval(int minutes);
    void scrollToWorkDayBegin();
    void showDay(cal::Day day, bool select);
    void showDays(cal::Day anchor);
    cal::DayRange shownDays() const { return m_content.days; }
    cal::Day anchorDay() const { return m_anchor; }

    HitInfo hitTest(const QPoint& point) const;
    const cal::CalendarEvent* eventAt(int index) const;
    std::vector<cal::CalendarEvent> selectedEvents() const;
    void selectEvent(const cal::CalendarEvent& event, bool add = false);
    void clearSelection();
    std::optional<cal::TimeSpan> selectedTime() const { return m_content.selectedTime; }
    bool selectedTimeAllDay() const { return m_content.selectedTimeAllDay; }
    void selectTime(cal::Minutes start, cal::Minutes end, bool allDay);
    // No event selected any more; a selected time stays.
    void clearSelectedEvents() { m_content.selectedEvents.clear(); }
    // Shows an event at another time until the view is filled again (where a drag would put it).
    void showEventAt(const EventKey& key, cal::Minutes start, cal::Minutes end);

    // Reads the shown days' events from the store again and repaints.
    void populate();

    bool remindersEnabled() const { return m_reminders; }
    void enableReminders(bool on) { m_reminders = on; }

    // The look: 6 the themed look, anything else the default.
    void setTheme(int theme);
    int theme() const { return m_theme; }
    bool themed() const { return m_theme == cal::ThemedLook; }

    // Holds repainting while several settings change; the last release repaints once.
    void beginUpdate();
    void endUpdate();
    bool redrawLocked() const { return m_lock > 0; }
    int repaintCount() const { return m_repaints; }

    void setScrollBar(QScrollBar* bar);
    QScrollBar* scrollBar() const { return m_scroll; }

    // What is shown, for painting elsewhere (printing, images).
    const ViewContent& content() const { return m_content; }
    const ViewGeometry& geometry() const { return m_geometry; }   // as shown on the control
    ViewGeometry geometryFor(const QRect& area) const;
    DrawHook drawHook() const;
    void setNowOverride(std::optional<cal::Minutes> now) { m_nowOverride = now; populate(); }
    cal::Minutes now() const;

signals:
    void activeViewChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool event(QEvent*) override;

private:
    void relayout();
    void requestRepaint();
    void updateScrollRange();

    std::unique_ptr<cal::CalendarStore> m_store;
    cal::CalendarOptions m_defaultOptions;
    CalendarNotifications m_sink;
    ViewContent m_content;
    ViewGeometry m_geometry;
    cal::Day m_anchor = 0;
    int m_theme = 0;
    int m_lock = 0;
    bool m_dirtyWhileLocked = false;
    int m_repaints = 0;
    bool m_reminders = false;
    QPointer<QScrollBar> m_scroll;
    CalendarInput* m_input = nullptr;   // a child of the control
    std::optional<cal::Minutes> m_nowOverride;
};

// Holds a control's repainting for a scope.
class RedrawLock {
public:
    explicit RedrawLock(CalendarControl* control) : m_control(control) { m_control->beginUpdate(); }
    ~RedrawLock() { m_control->endUpdate(); }
    RedrawLock(const RedrawLock&) = delete;
    RedrawLock& operator=(const RedrawLock&) = delete;

private:
    CalendarControl* m_control;
};

}  // namespace calui
