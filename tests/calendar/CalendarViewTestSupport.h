// The calendar page for view tests: the two panes in a splitter, a fixed "now", scripted dialogs and menus.
#pragma once
#include "CCalendarDemoView.h"
#include "CDummy_FormView.h"
#include "DialogRunner.h"
#include "TempDir.h"

#include <QMenu>
#include <QSplitter>

#include <memory>

struct OpenedDialog {
    QString className;
    QString objectName;
    bool addMode = false;
    cal::CalendarEvent event;
};

class CalendarPage {
public:
    // A page showing the week of Wednesday 28 February 2024, with `scale` stored in the options
    // before the initial update when given.
    explicit CalendarPage(std::optional<int> storedScale = std::nullopt);
    // The same, on the store of an existing configuration folder (a second start).
    CalendarPage(std::optional<int> storedScale, const std::string& confFolder);
    ~CalendarPage();

    CCalendarDemoView* view() const { return m_view; }
    calui::CalendarControl* control() const { return m_view->calendarControl(); }
    cal::CalendarStore& store() const { return *control()->dataProvider(); }

    cal::StoredEvent add(const std::string& subject, cal::Minutes start, cal::Minutes end, int label = 1,
                         std::optional<cal::RecurrencePattern> pattern = std::nullopt);
    // The centre of the first box that shows an event with this subject; (-1,-1) when none.
    QPoint centreOf(const std::string& subject) const;
    QRect boxOf(const std::string& subject) const;
    // A point in the time cells of `day` at `minute` of the day (day views).
    QPoint timePoint(cal::Day day, int minute) const;
    QPoint dayPoint(cal::Day day) const;   // an empty spot of a week or month cell
    QImage grab() const;

    // Dialogs opened meanwhile; each is answered with `dialogAnswer` after `fill` ran on it.
    std::vector<OpenedDialog> dialogs;
    int dialogAnswer = 0;   // QDialog::Rejected
    std::function<void(QDialog&)> fill;
    // Popup menus opened meanwhile, with their items and checks; `menuChoice` is chosen.
    struct MenuSeen {
        QString name;
        QStringList captions;
        std::vector<int> ids;
        std::vector<int> checked;
    };
    std::vector<MenuSeen> menus;
    int menuChoice = 0;

private:
    TempDir m_home;
    std::unique_ptr<QSplitter> m_splitter;
    CCalendarDemoView* m_view = nullptr;
    calui::DialogRunner m_previousRunner;
    CCalendarDemoView::PopupRunner m_previousPopup;
};

inline cal::Day day(int y, int m, int d) { return cal::day_from_date(y, m, d); }
