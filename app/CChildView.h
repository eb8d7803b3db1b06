// The window inside the main frame: the tab pages "Repository Data", "Calendar and Plan" and "Online User".
#pragma once
#include <QFrame>
#include <QString>
#include <array>

class CCalendarDemoView;
class CExcelTabCtrl;
class CMemoView;
class CReportView;
class QSplitter;

class CChildView : public QFrame {
    Q_OBJECT
public:
    static constexpr const char* RepositoryDataCaption = "Repository Data";
    static constexpr const char* CalendarCaption = "Calendar and Plan";
    static constexpr const char* OnlineUserCaption = "Online User";

    // `viewCalendar` and `viewOnlineUser` are the frame's View settings; `frameClientHeight`
    // gives the first heights of the report and memo rows; the calendar keeps its store in
    // `calendarConf`, the configuration folder.
    CChildView(int viewCalendar, int viewOnlineUser, int frameClientHeight, QWidget* parent = nullptr,
               const QString& calendarConf = QString());
    ~CChildView() override;

    CExcelTabCtrl* tabs() const { return m_wndTab; }
    QSplitter* dataSplitter() const { return m_wndSplitterData; }
    QSplitter* calendarSplitter() const { return m_wndSplitterCalendar; }
    CReportView* reportView() const { return m_reportView; }   // pane (0,0) of the data splitter
    CMemoView* memoView() const { return m_memoView; }         // pane (1,0)
    QWidget* datePicker() const;     // pane (0,0) of the calendar splitter
    QWidget* calendarView() const;   // pane (0,1)
    CCalendarDemoView* calendarDemoView() const;
    QWidget* onlineUserView() const { return m_pOnlineUserView; }

    int calendarTab() const { return m_nCalendarTab; }
    int onlineUserTab() const { return m_nOnlineUserTab; }

    // Appends the page's tab at the end and selects it; returns its index.
    int appendCalendarTab();
    int appendOnlineUserTab();
    // Removes the first tab whose caption contains `caption`; the page itself stays. False when none.
    bool removeTabContaining(const QString& caption);

    // Heights of the report row and the memo row.
    void setDataRows(const std::array<int, 2>& rows);
    std::array<int, 2> requestedDataRows() const { return m_dataRows; }

    // The messaging phase of the view: from its creation until stopMessaging(), which is where
    // the logout is sent and the messaging threads are stopped and joined.
    bool isMessagingRunning() const { return m_messagingRunning; }
    void stopMessaging();
    bool isOnline() const { return m_bOnline != 0; }
    const QString& broadcastAddress() const { return m_broadcastAddr; }

private:
    void startMessaging();

    CExcelTabCtrl* m_wndTab = nullptr;
    QSplitter* m_wndSplitterData = nullptr;
    QSplitter* m_wndSplitterCalendar = nullptr;
    CReportView* m_reportView = nullptr;
    CMemoView* m_memoView = nullptr;
    int m_nCalendarTab = -1;
    int m_nOnlineUserTab = -1;
    QWidget* m_pOnlineUserView = nullptr;
    std::array<int, 2> m_dataRows{0, 0};

    int m_bOnline = 0;            // 1 after a successful login broadcast
    QString m_broadcastAddr;      // where presence and logout packets go
    bool m_messagingRunning = false;
};
