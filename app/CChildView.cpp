// Builds the child view's tab pages and splitters and keeps the messaging state of the window.
#include "CChildView.h"

#include "CCalendarDemoView.h"
#include "CDummy_FormView.h"
#include "CExcelTabCtrl.h"
#include "COnlineUserView.h"
#include "ChatWindows.h"
#include "MessagingBridge.h"
#include "TransferDialogs.h"
#include "Prompt.h"
#include "CFlatCtrl.h"
#include "CMemoView.h"
#include "CReportView.h"
#include "FrameLayout.h"

#include <QPlainTextEdit>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

void set_splitter_look(QSplitter* s)
{
    // Bars follow the mouse as it drags, and bars and gaps are 6 pixels wide.
    s->setOpaqueResize(true);
    s->setHandleWidth(6);
    // Either pane can be dragged down to nothing.
    s->setChildrenCollapsible(true);
}

}  // namespace

CChildView::CChildView(int viewCalendar, int viewOnlineUser, int frameClientHeight, QWidget* parent,
                       const QString& calendarConf)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("CChildView"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The tab control is the only child of the layout. The splitter pages made below get it as
    // their parent before addTab takes them as pages.
    m_wndTab = new CExcelTabCtrl(this);
    m_wndTab->setObjectName(QStringLiteral("CExcelTabCtrl"));
    layout->addWidget(m_wndTab);

    m_wndSplitterData = new QSplitter(Qt::Vertical, m_wndTab);
    m_wndSplitterData->setObjectName(QStringLiteral("DataSplitter"));
    m_reportView = new CReportView(m_wndSplitterData);
    m_reportView->setObjectName(QStringLiteral("CReportView"));
    m_memoView = new CMemoView(m_wndSplitterData);
    m_memoView->setObjectName(QStringLiteral("CMemoView"));
    // Restyles the memo's editor once, here at construction.
    CFlatCtrl::apply(m_memoView->edit());
    m_wndSplitterData->addWidget(m_reportView);
    m_wndSplitterData->addWidget(m_memoView);
    set_splitter_look(m_wndSplitterData);
    // The first row heights come from the frame's height. The frame's resize handler calls
    // setDataRows again with each new height.
    setDataRows(data_splitter_rows(frameClientHeight));

    // The calendar page exists for the whole run, whether or not its tab is shown.
    m_wndSplitterCalendar = new QSplitter(Qt::Horizontal, m_wndTab);
    m_wndSplitterCalendar->setObjectName(QStringLiteral("CalendarSplitter"));
    // The order of these addWidget calls fixes the indexes that datePicker() (0) and
    // calendarView() (1) read.
    m_wndSplitterCalendar->addWidget(new CDummy_FormView(m_wndSplitterCalendar));
    // The window does not wait for a large calendar: it fills in once read.
    auto* calendar = new CCalendarDemoView(calendarConf, m_wndSplitterCalendar, CCalendarDemoView::StoreLoading::InBackground);
    m_wndSplitterCalendar->addWidget(calendar);
    // Starting widths of 200 and 400; the splitter shares its real width out in that proportion.
    m_wndSplitterCalendar->setSizes({200, 400});
    set_splitter_look(m_wndSplitterCalendar);
    calendar->OnInitialUpdate();

    // The data page is always tab 0, which the colours below are keyed to. The calendar and
    // online-user tabs follow in that order, and only when their View setting is non-zero.
    m_wndTab->addTab(m_wndSplitterData, QString::fromLatin1(RepositoryDataCaption));
    if (viewCalendar != 0)
        appendCalendarTab();

    // The online user list exists even without its tab, because the messaging signals below are
    // connected to it. It is hidden so that, as a tab-less child of the tab control, it is not
    // drawn over the pages.
    m_pOnlineUserView = new COnlineUserView(m_wndTab);
    m_pOnlineUserView->hide();
    if (viewOnlineUser != 0)
        appendOnlineUserTab();

    // Values in 0x00BBGGRR order, given in the TabColours order: back, text, selectedBack,
    // selectedText.
    m_wndTab->setTabColours(0, {colour_from_bgr(0x000080), colour_from_bgr(0xFFFFFF),
                                colour_from_bgr(0x0000FF), colour_from_bgr(0xFFFFFF)});
    m_wndTab->setCurrentIndex(0);

    // The view starts offline; only setOnline changes this afterwards.
    m_bOnline = 0;
    m_broadcastAddr = QStringLiteral("255.255.255.255");
    MessagingSettings settings;
    settings.broadcastAddress = m_broadcastAddr.toStdString();
    m_messaging = std::make_unique<MessagingBridge>(settings);
    m_transfers = std::make_unique<TransferDialogs>();
    // Incoming file offers go straight to the transfer dialogs, and the handler returns whatever
    // offerArrived returns.
    m_messaging->setOfferHandler([t = m_transfers.get()](const FileOffer& offer) { return t->offerArrived(offer); });
    // The chat windows reach the bridge through these lambdas, so the user name and the send
    // function are taken from the bridge at each call.
    m_chats = std::make_unique<ChatWindows>([this] { return m_messaging->userName(); },
                                            [this](const std::string& ip, const std::string& text) {
                                                return m_messaging->sendChat(ip, text);
                                            });
    // Every connection is made before startMessaging() below, so the signals of the first start
    // reach their slots.
    connect(m_messaging.get(), &MessagingBridge::onlineChanged, this, &CChildView::setOnline);
    connect(m_messaging.get(), &MessagingBridge::userAdded, m_pOnlineUserView, &COnlineUserView::addUser);
    connect(m_messaging.get(), &MessagingBridge::userRemoved, m_pOnlineUserView, &COnlineUserView::removeUser);
    connect(m_messaging.get(), &MessagingBridge::chatsReceived, this, &CChildView::showChats);
    connect(m_messaging.get(), &MessagingBridge::chatLinesDropped, this,
            [this](const ChatDrops& drops) { m_chats->dropped(drops); });
    connect(m_messaging.get(), &MessagingBridge::failed, this, &CChildView::showMessagingFailure);
    // Set before startMessaging(), which returns at once while this flag is false.
    m_messagingRunning = true;
    startMessaging();
}

CChildView::~CChildView()
{
    // stopMessaging() returns at once when it has already run, so a stop from the frame's shutdown
    // is not repeated here.
    stopMessaging();
}

QWidget* CChildView::onlineUserView() const
{
    return m_pOnlineUserView;
}

QWidget* CChildView::datePicker() const { return m_wndSplitterCalendar->widget(0); }
QWidget* CChildView::calendarView() const { return m_wndSplitterCalendar->widget(1); }
CCalendarDemoView* CChildView::calendarDemoView() const { return qobject_cast<CCalendarDemoView*>(calendarView()); }

int CChildView::appendCalendarTab()
{
    // addTab returns the index of the new tab, which is stored and selected.
    m_nCalendarTab = m_wndTab->addTab(m_wndSplitterCalendar, QString::fromLatin1(CalendarCaption));
    m_wndTab->setCurrentIndex(m_nCalendarTab);
    return m_nCalendarTab;
}

int CChildView::appendOnlineUserTab()
{
    m_nOnlineUserTab = m_wndTab->addTab(m_pOnlineUserView, QString::fromLatin1(OnlineUserCaption));
    m_wndTab->setCurrentIndex(m_nOnlineUserTab);
    return m_nOnlineUserTab;
}

bool CChildView::removeTabContaining(const QString& caption)
{
    // Captions are matched by substring, and only the first match is removed. removeTab leaves the
    // page widget alive, so it can be appended again later.
    for (int i = 0; i < m_wndTab->count(); ++i) {
        if (m_wndTab->tabText(i).contains(caption)) {
            m_wndTab->removeTab(i);
            return true;
        }
    }
    return false;
}

void CChildView::setDataRows(const std::array<int, 2>& rows)
{
    // The requested heights are kept as given, even where the splitter adjusts them, so
    // requestedDataRows() returns what was asked for.
    m_dataRows = rows;
    m_wndSplitterData->setSizes({rows[0], rows[1]});
}

void CChildView::startMessaging()
{
    // Returns when messaging was stopped for good or when messaging_allowed() is false; in every
    // other case the bridge's start() is called.
    if (!m_messagingRunning || !messaging_allowed())
        return;
    m_messaging->start();
}

void CChildView::stopMessaging()
{
    if (!m_messagingRunning)
        return;
    // The logout broadcast, then the messaging threads stop and are joined.
    m_messagingRunning = false;
    // Transfers end first, quietly, so no offer dialog waits on a listener that is gone.
    m_transfers->shutdown();
    m_messaging->stop();
    // Emits onlineChanged(false) if the view was online, so the frame's IM commands are brought up
    // to date.
    setOnline(false);
}

void CChildView::setOnline(bool online)
{
    // Only a real change is stored and emitted.
    if ((m_bOnline != 0) == online)
        return;
    m_bOnline = online ? 1 : 0;
    emit onlineChanged(online);
}

void CChildView::showMessagingFailure(const QString& message)
{
    Prompt::current().message(this, QStringLiteral("ERROR"), message, Prompt::Icon::Error, Prompt::Buttons::Ok);
}

void CChildView::showChats(const QList<ChatLine>& lines)
{
    // Lines still waiting for their windows are taken on the next turn, after the user's events.
    if (m_chats->incoming(lines) && !m_chatsWaiting) {
        // At most one retry is queued at a time. incoming() returning true means lines are still
        // waiting, and the retry passes an empty list so that only those waiting lines are
        // handled.
        m_chatsWaiting = true;
        QTimer::singleShot(0, this, [this] {
            m_chatsWaiting = false;
            showChats({});
        });
    }
}

void CChildView::openChat(const QString& name, const QString& ip)
{
    // If either the name or the address is empty, no window opens.
    if (name.isEmpty() || ip.isEmpty())
        return;
    m_chats->open(name, ip);
}
