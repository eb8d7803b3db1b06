// The window inside the main frame: the tab pages "Repository Data", "Calendar and Plan" and "Online User".
#pragma once
#include "ChatLine.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <array>
#include <memory>

class CCalendarDemoView;
class CExcelTabCtrl;
class ChatWindows;
class COnlineUserView;
class MessagingBridge;
class TransferDialogs;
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
    QWidget* onlineUserView() const;
    COnlineUserView* onlineUserList() const { return m_pOnlineUserView; }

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
    // the logout is sent and the messaging threads are stopped and joined. startMessaging() runs
    // at creation and again for Login; it does nothing while a start is under way or online, and
    // nothing where the program may not use the network (see messaging_allowed()).
    bool isMessagingRunning() const { return m_messagingRunning; }
    void startMessaging();
    void stopMessaging();
    bool isOnline() const { return m_bOnline != 0; }
    const QString& broadcastAddress() const { return m_broadcastAddr; }
    MessagingBridge* messaging() const { return m_messaging.get(); }
    ChatWindows* chatWindows() const { return m_chats.get(); }
    TransferDialogs* transfers() const { return m_transfers.get(); }
    // The Chat command after the user was picked: the peer's window, raised or new.
    void openChat(const QString& name, const QString& ip);

signals:
    void onlineChanged(bool online);

private:
    void setOnline(bool online);
    void showMessagingFailure(const QString& message);
    void showChats(const QList<ChatLine>& lines);

    CExcelTabCtrl* m_wndTab = nullptr;
    QSplitter* m_wndSplitterData = nullptr;
    QSplitter* m_wndSplitterCalendar = nullptr;
    CReportView* m_reportView = nullptr;
    CMemoView* m_memoView = nullptr;
    int m_nCalendarTab = -1;
    int m_nOnlineUserTab = -1;
    COnlineUserView* m_pOnlineUserView = nullptr;
    std::array<int, 2> m_dataRows{0, 0};

    int m_bOnline = 0;            // 1 after a successful login broadcast
    QString m_broadcastAddr;      // where presence and logout packets go
    bool m_messagingRunning = false;
    std::unique_ptr<MessagingBridge> m_messaging;
    std::unique_ptr<ChatWindows> m_chats;
    bool m_chatsWaiting = false;   // a later turn will go on with lines waiting for their windows
    std::unique_ptr<TransferDialogs> m_transfers;   // versions sent and offers taken
};
