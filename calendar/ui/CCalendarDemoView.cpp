// The calendar view: commands, update rules, popup menus, keys and mouse, custom drawing, looks.
#include "CCalendarDemoView.h"

#include "CDummy_FormView.h"
#include "CalendarCommands.h"
#include "CalendarController.h"
#include "CalendarPrinting.h"
#include "CalendarStoreFactory.h"
#include "DialogRunner.h"
#include "EventPropertiesDialog.h"
#include "Prompt.h"
#include "CalendarStoreKeeper.h"
#include "RemindersManager.h"
#include "MemoryProvider.h"
#include "SqlCalendarStore.h"

#include <QApplication>
#include <QGridLayout>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>

#include <memory>
#include <utility>

using namespace cal;
using namespace calui;

namespace {

// The bold struck-out subject font, made once on first use under the themed look.
std::optional<QFont>& strike_out_font()
{
    // A function-local static, so every view shares one slot; it stays empty until the first
    // themed draw fills it, and later changes to the application font do not reach it.
    static std::optional<QFont> font;
    return font;
}

// Hands back the database maker that the store choice and OpenDataProvider call to make an SQLite
// store from a connection string.
DatabaseStoreMaker database_store_maker() { return calsql::make_database_store; }

// One shared runner for every view. While it holds a callable, runPopup calls it in place of
// showing the menu, and it must return the chosen action's command id.
CCalendarDemoView::PopupRunner& popup_runner()
{
    static CCalendarDemoView::PopupRunner runner;
    return runner;
}

// The calendar while its store is read: empty, and refusing changes, which would be lost when
// the store read takes its place.
class LoadingStore : public MemoryProvider {
public:
    // The base create() leaves it open and empty, so the control can read from it at once.
    LoadingStore() { MemoryProvider::create(); }
    // Each change is refused with the same failure, so nothing is stored in memory that the store
    // read would then replace.
    StoreResult addEvent(StoredEvent&) override { return busy(); }
    StoreResult changeEvent(const CalendarEvent&) override { return busy(); }
    StoreResult changeSeries(const StoredEvent&) override { return busy(); }
    StoreResult changeStoredEvents(const std::vector<StoredEvent>&) override { return busy(); }
    StoreResult deleteEvent(const CalendarEvent&) override { return busy(); }

private:
    static StoreResult busy() { return StoreResult::fail("the calendar is still being read; try again in a moment"); }
};

// Puts y in the high 16 bits and x in the low 16, each cut to 16 bits, so that a point fits the
// int parameter of OnMouseKeyNotify. For example, (3, -2) becomes 0xFFFE0003. Coordinates outside
// -32768..32767 wrap.
int pack_point(const QPoint& p)
{
    return static_cast<int>((static_cast<quint32>(static_cast<quint16>(p.y())) << 16) | static_cast<quint16>(p.x()));
}
// Undoes pack_point: each half is read as a signed 16-bit value, so 0xFFFE0003 gives back (3, -2).
QPoint unpack_point(int packed)
{
    return QPoint(static_cast<qint16>(packed & 0xFFFF), static_cast<qint16>((static_cast<quint32>(packed) >> 16) & 0xFFFF));
}

// The time scale commands in popup order. OnCommand, OnUpdateCommand and the day view popup all
// find a scale by its id here. The '&' in each caption marks the menu mnemonic.
constexpr struct {
    int id;
    int minutes;
    const char* popupCaption;
} ScaleItems[] = {
    {calcmd::TimeScale60, 60, "6&0 Minutes"}, {calcmd::TimeScale30, 30, "&30 Minutes"},
    {calcmd::TimeScale15, 15, "&15 Minutes"}, {calcmd::TimeScale10, 10, "10 &Minutes"},
    {calcmd::TimeScale6, 6, "&6 Minutes"},    {calcmd::TimeScale5, 5, "&5 Minutes"},
};

// The action carries its command id as data, which runPopup returns when the action is chosen. Its
// object name is "ID_" and the id, so id 5 gives "ID_5".
QAction* add_item(QMenu& menu, int id, const char* caption)
{
    QAction* a = menu.addAction(QString::fromLatin1(caption));
    a->setData(id);
    a->setObjectName(QStringLiteral("ID_%1").arg(id));
    return a;
}

}  // namespace

CCalendarDemoView::CCalendarDemoView(const QString& confFolder, QWidget* parent, StoreLoading loading) : QWidget(parent)
{
    setObjectName(QStringLiteral("CCalendarDemoView"));
    m_wndCalendar = new CalendarControl(this);
    m_calendarController = new CalendarController(this);
    m_wndScrollBar = new QScrollBar(Qt::Vertical, this);
    m_wndScrollBar->setObjectName(QStringLiteral("ScrollBar100"));
    // The view joins the document before OnNewDocument runs.
    m_calendarDoc.addView(this);
    m_calendarDoc.OnNewDocument();
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_wndCalendar, 0, 0);
    layout->addWidget(m_wndScrollBar, 0, 1);

    // Subscribe to the control's notifications.
    CalendarNotifications& sink = m_wndCalendar->notifications();
    // Points are packed into one int so that mouse and key notifications share the same handler.
    sink.contextMenu = [this](QPoint p) { OnMouseKeyNotify(calcmd::NotifyContextMenu, pack_point(p)); };
    sink.doubleClick = [this](QPoint p) { OnMouseKeyNotify(calcmd::NotifyDoubleClick, pack_point(p)); };
    sink.keyDown = [this](int key) {
        // Return and Enter both arrive as calcmd::KeyReturn, the only key that OnMouseKeyNotify
        // acts on.
        OnMouseKeyNotify(calcmd::NotifyKeyDown, key == Qt::Key_Return || key == Qt::Key_Enter ? calcmd::KeyReturn : key);
    };
    sink.beforeEditOperation = [this](int op, const std::vector<CalendarEvent>& events, bool& handled) {
        OnBeforeEditOperation(op, events, handled);
    };
    sink.prePopulate = [this](Day day, std::vector<CalendarEvent>& events) { OnPrePopulate(day, events); };
    sink.beforeDrawThemeObject = [this](DrawObject& o) { OnBeforeDrawThemeObject(o); };
    connect(m_wndCalendar, &CalendarControl::activeViewChanged, this, &CCalendarDemoView::commandStatesChanged);

    // Tool tips, the controller and the scroll bar, as the window is created.
    m_wndCalendar->input().enableToolTips(true);
    // The controller is given the control before the scroll bar is attached. The date picker joins
    // it later, in OnInitialUpdate.
    m_calendarController->setCalendar(m_wndCalendar);
    m_scrollBarStyle = 6;
    m_wndCalendar->setScrollBar(m_wndScrollBar);
    m_reminders = new RemindersManager(m_wndCalendar);

    // The keeper starts with no store; installStore or OpenDataProvider binds it once the control
    // has one.
    m_keeper = new StoreKeeper(nullptr, this);
    // A changed event may fall due sooner than the reminders' timer looks again.
    connect(m_keeper, &StoreKeeper::storeChanged, m_reminders, &RemindersManager::check, Qt::QueuedConnection);

    // The store: the database, else the XML file, else a new database, else a new XML file,
    // else memory only. What the user must know (a file set aside, memory only) is told once
    // the window is up.
    const std::string conf = confFolder.toStdString();
    // Read at once on this thread, then installed through the same path as a store read in the
    // background.
    if (loading == StoreLoading::Now) {
        installStore(choose_calendar_store(conf, database_store_maker()));
        return;
    }
    // Until the store is read the calendar shows nothing and takes no change.
    m_wndCalendar->setDataProvider(std::make_unique<LoadingStore>());
    // Reminders start on the empty loading store and are enabled again when the real store
    // arrives.
    m_wndCalendar->enableReminders(true);
    // The store is chosen on a worker thread. releaseThread closes the connection that thread
    // made, so that adoptThread in installStore can make one again on the GUI thread.
    m_loader = std::thread([this, conf] {
        // Held by a shared pointer so the queued lambda owns the choice. If the call never runs,
        // the store is freed with the lambda.
        auto choice = std::make_shared<StoreChoice>(choose_calendar_store(conf, database_store_maker()));
        choice->store->releaseThread();
        // Dropped, with the store, when the view is gone before it arrives.
        QMetaObject::invokeMethod(
            this, [this, choice] { installStore(std::move(*choice)); }, Qt::QueuedConnection);
    });
}

// Always runs on the view's thread: the constructor calls it directly, and the loader reaches it
// through a queued call.
void CCalendarDemoView::installStore(StoreChoice choice)
{
    // The worker has finished by now; joining here clears the thread so that the destructor does
    // not join it again.
    if (m_loader.joinable())
        m_loader.join();
    // If the connection cannot be made on this thread, the calendar falls back to a new memory
    // store and the user is told why.
    if (StoreResult r = choice.store->adoptThread(); !r) {
        choice.messages.push_back("The calendar cannot be used: " + r.error +
                                  "\nThe calendar is kept in memory only: events added now are lost when the program ends.");
        choice.store = std::make_unique<MemoryProvider>();
        choice.store->create();
    }
    m_wndCalendar->setDataProvider(std::move(choice.store));
    // Bound after setDataProvider because choice.store has been moved into the control, so the
    // pointer comes from the control.
    m_keeper->rebind(m_wndCalendar->dataProvider());
    for (const std::string& message : choice.messages)
        m_storeMessages << QString::fromStdString(message);
    // Deferred to the event loop so the prompts appear once the window is up. std::exchange
    // empties the list first, so each message is shown only once.
    if (!m_storeMessages.isEmpty())
        QTimer::singleShot(0, this, [this] {
            for (const QString& message : std::exchange(m_storeMessages, {}))
                Prompt::error(this, message);
        });
    m_wndCalendar->enableReminders(true);
    // A store that arrives after the initial update brings its own time scale, and its
    // reminders are looked at now rather than at the next tick.
    if (m_initialUpdateDone) {
        // Until now the scale came from the loading store's options, so it is read again from the
        // store's own options.
        m_nTimeScale = usable_scale_interval(m_wndCalendar->options().dayViewScaleInterval);
        ApplyTimeScale();
        emit commandStatesChanged();
        m_reminders->check();
    }
    emit storeLoaded();
}

CCalendarDemoView::~CCalendarDemoView()
{
    // A store still being read is dropped unread: nothing of it was shown or changed.
    if (m_loader.joinable())
        m_loader.join();
    // Guarded by m_saved, so an earlier explicit save is not repeated.
    SaveDataProvider();
    // The store goes with the control, which may go before the keeper.
    m_keeper->rebind(nullptr);
}

void CCalendarDemoView::SaveDataProvider()
{
    // Saves at most once, and not at all while the control has no store.
    if (m_saved || !m_wndCalendar->dataProvider())
        return;
    m_saved = true;
    m_keeper->saveNow();
}

bool CCalendarDemoView::OpenDataProvider(const QString& connection)
{
    const std::string text = connection.toStdString();
    const DatabaseStoreMaker makeDatabase = database_store_maker();
    std::unique_ptr<CalendarStore> store;
    // A connection string containing "Provider=SQLite;" goes to the database maker when one
    // exists; any other string goes to make_calendar_store.
    if (text.find("Provider=SQLite;") != std::string::npos && makeDatabase)
        store = makeDatabase(text);
    else
        store = make_calendar_store(text);
    if (!store)
        return false;
    StoreResult r = store->open();
    // Only a missing file leads to a new store. Any other open failure, or a failed create,
    // returns false and leaves the current store as it was.
    if (!r && r.failure == StoreFailure::NotFound)
        r = store->create();
    if (!r)
        return false;
    // The old store is saved and closed only after the new one has opened.
    if (CalendarStore* current = m_wndCalendar->dataProvider(); current && current->isOpen()) {
        m_keeper->saveNow();
        current->close();
    }
    // store.get() has to be taken before the move below, which leaves store empty.
    m_keeper->rebind(store.get());
    m_wndCalendar->setDataProvider(std::move(store));
    m_wndCalendar->enableReminders(true);
    return true;
}

CDummy_FormView* CCalendarDemoView::formView() const
{
    // The date picker lives in the other pane of the calendar splitter.
    auto* splitter = qobject_cast<QSplitter*>(parentWidget());
    // Without a splitter parent, or with an empty splitter, there is no date picker, and callers
    // skip it.
    if (!splitter || splitter->count() < 1)
        return nullptr;
    return qobject_cast<CDummy_FormView*>(splitter->widget(0));
}

void CCalendarDemoView::OnInitialUpdate()
{
    if (CDummy_FormView* form = formView())
        m_calendarController->setDatePicker(form->datePicker());
    m_nTimeScale = usable_scale_interval(m_wndCalendar->options().dayViewScaleInterval);
    // No scale is applied here, because switchView skips everything when the view already has this
    // type; ApplyTimeScale below covers both cases.
    switchView(ViewType::WorkWeek, false);
    ApplyTimeScale();   // always, so a stored scale takes effect at start
    if (is_day_view(m_wndCalendar->activeViewType()))
        m_wndCalendar->scrollToWorkDayBegin();
    // Also builds the themed scroll bar look, after the view and scale are set.
    SetCalendarTheme(ThemedLook);
    ShowRemindersDialog();
    // From here on, a store that arrives late makes installStore apply its scale itself.
    m_initialUpdateDone = true;
}

void CCalendarDemoView::ApplyTimeScale()
{
    // A day view takes the scale directly. Either way the scale goes into the options so that it
    // is stored. Other views only get optionsChanged, so the stored value reaches a day view when
    // one is shown.
    if (is_day_view(m_wndCalendar->activeViewType())) {
        m_wndCalendar->setScaleInterval(m_nTimeScale);
        // Written to the options as well, so the next start shows the same scale.
        CalendarOptions o = m_wndCalendar->options();
        o.dayViewScaleInterval = m_nTimeScale;
        m_wndCalendar->setOptions(o);
    } else {
        CalendarOptions o = m_wndCalendar->options();
        o.dayViewScaleInterval = m_nTimeScale;
        m_wndCalendar->setOptions(o);
        m_wndCalendar->optionsChanged();
    }
    emit commandStatesChanged();
}

void CCalendarDemoView::SetCalendarTheme(int theme)
{
    // Keeps the control from redrawing until every part of the look has changed.
    RedrawLock hold(m_wndCalendar);
    CDummy_FormView* form = formView();
    // Any theme other than ThemedLook gets the plain look: theme 0, scroll bar style 0 and no
    // style sheet.
    if (theme == ThemedLook) {
        m_wndCalendar->setTheme(ThemedLook);
        if (form)
            form->datePicker()->setTheme(ThemedLook);
        m_scrollBarStyle = 6;
        m_wndScrollBar->setStyleSheet(QStringLiteral(
            "QScrollBar:vertical { background: #e3efff; width: 15px; }"
            "QScrollBar::handle:vertical { background: #c0d8f8; border: 1px solid #8db2e3; border-radius: 3px; min-height: 20px; }"));
    } else {
        m_wndCalendar->setTheme(0);
        if (form)
            form->datePicker()->setTheme(0);
        m_scrollBarStyle = 0;
        m_wndScrollBar->setStyleSheet(QString());
    }
}

void CCalendarDemoView::ShowRemindersDialog()
{
    // Opening an event from the reminders window goes through the same properties dialog as a
    // double click.
    m_reminders->openWindow([this](const CalendarEvent& event) { openEvent(event); });
}

void CCalendarDemoView::AddNewEvent()
{
    EventPropertiesDialog::addEvent(m_wndCalendar, this);
}

const std::vector<int>& CCalendarDemoView::commandIds()
{
    // The 15 commands of this view. OnCommand handles each of them, while OnUpdateCommand gives a
    // state only to the reminders, view and scale commands and nullopt to the rest.
    static const std::vector<int> ids = {
        calcmd::AddNewEvent, calcmd::ViewReminders, calcmd::DayView,     calcmd::WorkWeekView, calcmd::WeekView,
        calcmd::MonthView,   calcmd::TimeScale60,   calcmd::TimeScale30, calcmd::TimeScale15,  calcmd::TimeScale10,
        calcmd::TimeScale6,  calcmd::TimeScale5,    calcmd::PageSetup,   calcmd::PrintPreview, calcmd::Print,
    };
    return ids;
}

bool CCalendarDemoView::OnCommand(int id)
{
    switch (id) {
    case calcmd::AddNewEvent: OnAddNewEvent(); return true;
    case calcmd::ViewReminders: OnViewReminders(); return true;
    case calcmd::DayView: OnDayView(); return true;
    case calcmd::WorkWeekView: OnWorkWeekView(); return true;
    case calcmd::WeekView: OnWeekView(); return true;
    case calcmd::MonthView: OnMonthView(); return true;
    case calcmd::PageSetup: OnCalendarPageSetup(); return true;
    case calcmd::PrintPreview: OnCalendarPrintPreview(); return true;
    case calcmd::Print: OnCalendarPrint(); return true;
    default:
        for (const auto& item : ScaleItems)
            if (item.id == id) {
                OnTimeScale(item.minutes);
                return true;
            }
        return false;
    }
}

std::optional<ItemState> CCalendarDemoView::OnUpdateCommand(int id) const
{
    const bool active = m_wndCalendar->hasActiveView();
    const ViewType type = m_wndCalendar->activeViewType();
    switch (id) {
    // The item's first field follows whether reminders are enabled.
    case calcmd::ViewReminders: return ItemState{m_wndCalendar->remindersEnabled(), false};
    case calcmd::DayView: return view_item_state(active, type, ViewType::Day);
    case calcmd::WorkWeekView: return view_item_state(active, type, ViewType::WorkWeek);
    case calcmd::WeekView: return view_item_state(active, type, ViewType::Week);
    case calcmd::MonthView: return view_item_state(active, type, ViewType::Month);
    default:
        for (const auto& item : ScaleItems)
            if (item.id == id)
                return scale_item_state(active, type, m_wndCalendar->scaleInterval(), item.minutes);
        return std::nullopt;
    }
}

void CCalendarDemoView::OnViewReminders()
{
    m_reminders->showWindow();
}

void CCalendarDemoView::switchView(ViewType type, bool applyScale)
{
    // Nothing happens without an active view or when the type is already shown, and then the
    // command states are not emitted.
    if (!m_wndCalendar->hasActiveView() || m_wndCalendar->activeViewType() == type)
        return;
    m_wndCalendar->switchActiveView(type);
    // Only the day and work week commands pass true, so switching to week or month leaves the
    // scale as it was.
    if (applyScale)
        ApplyTimeScale();
    emit commandStatesChanged();
}

void CCalendarDemoView::OnDayView() { switchView(ViewType::Day, true); }
void CCalendarDemoView::OnWorkWeekView() { switchView(ViewType::WorkWeek, true); }
void CCalendarDemoView::OnWeekView() { switchView(ViewType::Week, false); }
void CCalendarDemoView::OnMonthView() { switchView(ViewType::Month, false); }

void CCalendarDemoView::OnTimeScale(int minutes)
{
    m_nTimeScale = minutes;
    ApplyTimeScale();
}

void CCalendarDemoView::OnCalendarPageSetup() { calendar_page_setup(this); }
void CCalendarDemoView::OnCalendarPrintPreview() { calendar_print_preview(this, *m_wndCalendar); }
void CCalendarDemoView::OnCalendarPrint() { calendar_print(this, *m_wndCalendar); }

CCalendarDemoView::PopupRunner CCalendarDemoView::setPopupRunner(PopupRunner runner)
{
    // The previous runner is returned so that a caller can put it back.
    PopupRunner previous = std::move(popup_runner());
    popup_runner() = std::move(runner);
    return previous;
}

int CCalendarDemoView::runPopup(QMenu& menu, const QPoint& globalPos)
{
    if (popup_runner())
        return popup_runner()(menu, globalPos);
    QAction* chosen = menu.exec(globalPos);
    // A dismissed menu gives 0, which matches no command.
    return chosen ? chosen->data().toInt() : 0;
}

void CCalendarDemoView::openEvent(const CalendarEvent& event)
{
    EventPropertiesDialog::editEvent(m_wndCalendar, this, event);
}

void CCalendarDemoView::OnMouseKeyNotify(int code, int param1)
{
    if (!m_wndCalendar->hasActiveView())
        return;
    // For key notifications param1 holds the key code, not a packed point.
    const QPoint point = unpack_point(param1);
    const HitInfo hit = m_wndCalendar->hitTest(point);
    const CalendarEvent* hitEvent = m_wndCalendar->eventAt(hit.eventIndex);

    if (code == calcmd::NotifyKeyDown) {
        // Return acts only while no subject is being edited and no drag is under way; every other
        // key is ignored.
        if (param1 != calcmd::KeyReturn || m_wndCalendar->input().isEditingSubject() ||
            m_wndCalendar->input().dragMode() != CalendarInput::DragMode::None)
            return;
        const auto selected = m_wndCalendar->selectedEvents();
        if (!selected.empty()) {
            // Only the first selected event is opened.
            EventPropertiesDialog dialog(m_wndCalendar, false, this, selected.front());
            run_dialog(dialog);
        } else {
            AddNewEvent();
        }
        return;
    }

    if (code == calcmd::NotifyContextMenu) {
        if (!hit.ok())
            return;
        const QPoint global = m_wndCalendar->mapToGlobal(point);
        QMenu menu(this);
        if (hitEvent) {
            // Copied before the menu runs, because the deletion below repopulates the control.
            const CalendarEvent event = *hitEvent;
            menu.setObjectName(QStringLiteral("Menu183"));
            add_item(menu, calcmd::DeleteEvent, "Delete Event");
            add_item(menu, calcmd::EventProperties, "Properties");
            const int chosen = runPopup(menu, global);
            if (chosen == calcmd::DeleteEvent) {
                // Deletes the control's selection, not only the clicked event, then repopulates so
                // the view shows the change.
                m_wndCalendar->input().deleteSelectedEvents();
                m_wndCalendar->populate();
            } else if (chosen == calcmd::EventProperties) {
                RedrawLock hold(m_wndCalendar);
                EventPropertiesDialog dialog(m_wndCalendar, false, this, event);
                run_dialog(dialog);
            }
        } else if (is_day_view(m_wndCalendar->activeViewType())) {
            menu.setObjectName(QStringLiteral("Menu182"));
            // The control's interval, divided by 1440, goes through interval_minutes, and
            // popup_checked_scale picks the minutes to check. Only an item with those exact
            // minutes is checked, so none may be.
            const int checked = popup_checked_scale(interval_minutes(m_wndCalendar->scaleInterval() / 1440.0));
            for (const auto& item : ScaleItems) {
                QAction* a = add_item(menu, item.id, item.popupCaption);
                a->setCheckable(true);
                a->setChecked(item.minutes == checked);
            }
            const int chosen = runPopup(menu, global);
            for (const auto& item : ScaleItems)
                if (item.id == chosen)
                    OnTimeScale(item.minutes);
        } else {
            menu.setObjectName(QStringLiteral("Menu185"));
            add_item(menu, calcmd::GoToThisDay, "Go To This Day");
            add_item(menu, calcmd::AddNewEvent, "&Add New Event");
            const int chosen = runPopup(menu, global);
            if (chosen == calcmd::GoToThisDay) {
                // The day is shown only if the switch really gave a day view.
                m_wndCalendar->switchActiveView(ViewType::Day);
                if (is_day_view(m_wndCalendar->activeViewType())) {
                    m_wndCalendar->clearSelection();
                    m_wndCalendar->showDay(hit.day, true);
                }
                emit commandStatesChanged();
            } else if (chosen == calcmd::AddNewEvent) {
                AddNewEvent();
            }
        }
        return;
    }

    if (code == calcmd::NotifyDoubleClick) {
        if (!hit.ok())
            return;
        if (hitEvent) {
            const CalendarEvent event = *hitEvent;
            m_wndCalendar->input().hideToolTip();
            openEvent(event);
        } else if (hit.code & (HitDayArea | HitAllDayArea)) {
            AddNewEvent();
        }
    }
}

void CCalendarDemoView::OnBeforeEditOperation(int operation, const std::vector<CalendarEvent>& events, bool& handled)
{
    // Only delete operations that nothing else has handled are asked about, and only the first
    // event is named.
    if (handled || operation != EditDeleteEvent || events.empty())
        return;
    const CalendarEvent& e = events.front();
    if (e.state != RecurrenceState::Normal)
        return;   // the control asks about the occurrence or the series itself
    // The subject is only ever an argument of the text, never part of its format.
    const QString text = QStringLiteral("Would you like to delete event: \"%1\" ?").arg(QString::fromStdString(e.subject));
    const auto answer = Prompt::current().message(this, QApplication::applicationDisplayName(), text,
                                                  Prompt::Icon::Question, Prompt::Buttons::YesNo);
    // Setting handled cancels the deletion; Yes leaves the flag as it was, so the deletion goes
    // ahead.
    if (answer == Prompt::Answer::No)
        handled = true;
}

void CCalendarDemoView::OnPrePopulate(Day, std::vector<CalendarEvent>& events)
{
    // The glyph rule applies only under the themed look; otherwise the events are left as the
    // store gave them.
    if (!m_wndCalendar->themed())
        return;
    for (CalendarEvent& e : events)
        apply_glyph_rule(e);
}

void CCalendarDemoView::OnBeforeDrawThemeObject(DrawObject& o)
{
    if (!m_wndCalendar->themed())
        return;
    std::optional<QFont>& strikeOut = strike_out_font();
    // Built once from the application font at the first themed draw, then used by every view.
    if (!strikeOut) {
        QFont f = QApplication::font();
        f.setWeight(QFont::Bold);
        f.setStrikeOut(true);
        strikeOut = f;
    }
    // Day view events with a struck-out subject use this font both normally and when selected.
    // Month view Tuesdays get three background colours instead.
    if (o.kind == DrawDayViewEvent && o.event && struck_out_subject(o.event->subject)) {
        o.style.subjectFont = *strikeOut;
        o.style.selectedSubjectFont = *strikeOut;
    } else if (o.kind == DrawMonthViewDay && is_tuesday(o.day)) {
        o.style.lightBackground = QColor::fromRgb(TuesdayLight);
        o.style.darkBackground = QColor::fromRgb(TuesdayDark);
        o.style.selectedBackground = QColor::fromRgb(TuesdaySelected);
    }
}
