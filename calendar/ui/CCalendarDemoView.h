// The calendar view of the "Calendar and Plan" page: the calendar control with its commands,
// popup menus, keys and mouse rules, delete confirmation, glyphs, custom drawing and looks.
#pragma once
#include "CCalendarDoc.h"
#include "CalendarControl.h"
#include "ViewRules.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

class CDummy_FormView;
class QMenu;
class QScrollBar;

namespace calui {
class CalendarController;
class RemindersManager;
class StoreKeeper;
}

namespace cal {
struct StoreChoice;
}

class CCalendarDemoView : public QWidget {
    Q_OBJECT
public:
    // When the store is read: before the constructor returns, or on a thread of its own while
    // the window comes up, the calendar filling in once it is read.
    enum class StoreLoading { Now, InBackground };
    // `confFolder` is the configuration folder under the home folder, where the store lives.
    explicit CCalendarDemoView(const QString& confFolder, QWidget* parent = nullptr,
                               StoreLoading loading = StoreLoading::Now);
    ~CCalendarDemoView() override;

    // True while the store is still being read in the background.
    bool storeLoading() const { return m_loader.joinable(); }

    void OnInitialUpdate();
    void ApplyTimeScale();
    void SetCalendarTheme(int theme);
    void ShowRemindersDialog();
    bool OpenDataProvider(const QString& connection);
    void AddNewEvent();
    // Saves the store once; the program's end calls it, and so does the destructor.
    void SaveDataProvider();

    // Commands of the view, by id, and their update rules.
    static const std::vector<int>& commandIds();
    bool OnCommand(int id);   // false for an id the view does not handle
    std::optional<cal::ItemState> OnUpdateCommand(int id) const;

    void OnAddNewEvent() { AddNewEvent(); }
    void OnViewReminders();
    void OnDayView();
    void OnWorkWeekView();
    void OnWeekView();
    void OnMonthView();
    void OnTimeScale(int minutes);
    void OnCalendarPageSetup();
    void OnCalendarPrintPreview();
    void OnCalendarPrint();

    // Notifications of the control.
    void OnMouseKeyNotify(int code, int param1);
    void OnBeforeEditOperation(int operation, const std::vector<cal::CalendarEvent>& events, bool& handled);
    void OnPrePopulate(cal::Day day, std::vector<cal::CalendarEvent>& events);
    void OnBeforeDrawThemeObject(calui::DrawObject& object);

    calui::CalendarControl* calendarControl() const { return m_wndCalendar; }
    QScrollBar* scrollBar() const { return m_wndScrollBar; }
    int scrollBarStyle() const { return m_scrollBarStyle; }
    int timeScale() const { return m_nTimeScale; }
    calui::RemindersManager* remindersManager() const { return m_reminders; }
    calui::StoreKeeper* storeKeeper() const { return m_keeper; }
    CDummy_FormView* formView() const;

    // Shows a popup menu and returns the chosen command id (0 for none). Tests put their
    // own in place to choose from the menu.
    using PopupRunner = std::function<int(QMenu& menu, const QPoint& globalPos)>;
    static PopupRunner setPopupRunner(PopupRunner runner);

signals:
    // The active view, the scale or the reminders state changed: menu states may differ.
    void commandStatesChanged();
    // The store read in the background is in place.
    void storeLoaded();

private:
    // Puts the chosen store in place and tells what the user must know about it.
    void installStore(cal::StoreChoice choice);
    void openEvent(const cal::CalendarEvent& event);
    int runPopup(QMenu& menu, const QPoint& globalPos);
    void switchView(cal::ViewType type, bool applyScale);

    calui::CalendarControl* m_wndCalendar;
    calui::CalendarController* m_calendarController;
    QScrollBar* m_wndScrollBar;
    int m_scrollBarStyle = 6;
    CCalendarDoc m_calendarDoc;
    int m_nTimeScale = -1;
    calui::RemindersManager* m_reminders;
    bool m_saved = false;
    calui::StoreKeeper* m_keeper = nullptr;
    QStringList m_storeMessages;   // told once the window is up
    bool m_initialUpdateDone = false;
    std::thread m_loader;          // reads the store; joined when its result arrives or at the end
};
