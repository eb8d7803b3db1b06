// The reminders manager on a real clock sped up, waits across daylight-saving changes, the
// reminders window, Dismiss All on each store, and View Reminders.
#include "CMyRemindersDialog.h"
#include "CalendarCommands.h"
#include "CalendarStoreFactory.h"
#include "CalendarStoreKeeper.h"
#include "CalendarViewTestSupport.h"
#include "MemoryProvider.h"
#include "RemindersManager.h"
#include "Reminders.h"
#include "ScriptedPrompt.h"
#include "SqlCalendarStore.h"
#include "XmlCalendarStore.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace cal;
using namespace calui;

namespace {

// A clock that starts at `base` and runs `speed` times faster than real time.
class FastClock : public ReminderClock {
public:
    FastClock(QDateTime base, int speed) : m_base(std::move(base)), m_speed(speed) { m_real.start(); }
    QDateTime now() const override { return m_base.addMSecs(m_real.elapsed() * m_speed); }
    qint64 msecsUntil(Minutes when) const override
    {
        return now().msecsTo(wall_clock_time(when, m_base.timeZone())) / m_speed;
    }
    qint64 realElapsed() const { return m_real.elapsed(); }

private:
    QDateTime m_base;
    int m_speed;
    QElapsedTimer m_real;
};

// A clock standing still at one moment.
class FixedClock : public ReminderClock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }

private:
    QDateTime m_at;
};

CalendarEvent with_reminder(CalendarPage& page, const std::string& subject, Minutes start, int lead,
                            const std::string& sound = {})
{
    StoredEvent s = page.add(subject, start, start + 30);
    CalendarEvent e = s.event;
    e.reminder = true;
    e.reminderMinutes = lead;
    e.reminderSound = sound;
    EXPECT_TRUE(page.store().changeEvent(e).ok);
    return e;
}

CMyRemindersDialog* reminders_window(const CalendarPage& page) { return page.view()->remindersManager()->window(); }
QPushButton* button(const CalendarPage& page, const char* name)
{
    return reminders_window(page)->findChild<QPushButton*>(QString::fromLatin1(name));
}

// A store of the calendar's own kinds on a configuration folder, not yet opened.
std::unique_ptr<CalendarStore> store_of(int kind, const std::string& conf)
{
    if (kind == DatabaseStoreKind)
        return std::make_unique<calsql::SqlCalendarStore>(database_store_connection(conf));
    return std::make_unique<XmlCalendarStore>(xml_store_connection(conf));
}

// A new calendar in `conf` of `count` events at `start`, each with a reminder 15 minutes ahead.
void write_due_events(int kind, const std::string& conf, int count, Minutes start)
{
    std::unique_ptr<CalendarStore> store = store_of(kind, conf);
    ASSERT_TRUE(store->create().ok);
    for (int i = 0; i < count; ++i) {
        StoredEvent e;
        e.event.subject = "due " + std::to_string(i);
        e.event.start = start;
        e.event.end = start + 30;
        e.event.reminder = true;
        e.event.reminderMinutes = 15;
        ASSERT_TRUE(store->addEvent(e).ok);
    }
    ASSERT_TRUE(store->save().ok);
}

// How many events of the store in `conf`, read afresh, still have their reminder on.
int reminders_stored(int kind, const std::string& conf)
{
    std::unique_ptr<CalendarStore> store = store_of(kind, conf);
    if (StoreResult r = store->open(); !r) {
        ADD_FAILURE() << r.error;
        return -1;
    }
    int on = 0;
    for (const StoredEvent& s : store->storedEvents())
        on += s.event.reminder ? 1 : 0;
    return on;
}

// The calendar page on a new store of `kind` in a folder of its own, holding `count` events
// whose reminders are due by the page's clock, which stands still at 1 March 2024, 09:00.
struct DuePage {
    DuePage(int kind, int count)
    {
        write_due_events(kind, conf.path(), count, wall_clock_minutes(base) + 5);
        page = std::make_unique<CalendarPage>(std::nullopt, conf.path());
        EXPECT_EQ(page->store().kind(), kind);
        manager = page->view()->remindersManager();
        manager->setClock(std::make_shared<FixedClock>(base));
    }

    const QDateTime base{QDate(2024, 3, 1), QTime(9, 0)};
    TempDir conf;
    ScriptedPrompt prompt;
    std::unique_ptr<CalendarPage> page;
    RemindersManager* manager = nullptr;
};

}  // namespace

TEST(CalendarReminders, AReminderFiresOnTimeRaisesItsOwnWindowAndPlaysItsSound)
{
    CalendarPage page;
    std::vector<QString> played;
    const auto previous = RemindersManager::setSoundPlayer([&](const QString& file) { played.push_back(file); });
    ASSERT_NE(reminders_window(page), nullptr);
    // The main window sits in the tray.
    page.view()->window()->hide();

    const QDateTime base(QDate(2024, 3, 1), QTime(9, 0));
    const Minutes start = wall_clock_minutes(base) + 16;   // due one minute after the base
    with_reminder(page, "call the bank", start, 15, "/usr/share/sounds/bell.wav");
    with_reminder(page, "later", start + 120, 15);
    // Thirty times faster: the minute takes two real seconds.
    auto clock = std::make_shared<FastClock>(base, 30);
    RemindersManager* manager = page.view()->remindersManager();
    qint64 firedAt = -1;
    QObject::connect(manager, &RemindersManager::remindersChanged, manager, [&] {
        if (firedAt < 0)
            firedAt = clock->realElapsed();
    });
    manager->setClock(clock);
    EXPECT_TRUE(manager->due().empty());
    EXPECT_FALSE(reminders_window(page)->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(firedAt >= 0, 6000);
    EXPECT_GE(firedAt, 2000 - 40);
    EXPECT_LT(firedAt, 3000) << "fired " << firedAt - 2000 << " ms after its time";

    ASSERT_EQ(manager->due().size(), 1u);
    EXPECT_EQ(manager->due()[0].subject, "call the bank");
    EXPECT_TRUE(reminders_window(page)->isVisible());
    EXPECT_FALSE(page.view()->window()->isVisible());
    EXPECT_EQ(played, std::vector<QString>{QStringLiteral("/usr/share/sounds/bell.wav")});
    RemindersManager::setSoundPlayer(previous);
}

TEST(CalendarReminders, WaitsAreRealTimeAcrossClockChanges)
{
    const QTimeZone berlin("Europe/Berlin");
    if (!berlin.isValid())
        GTEST_SKIP() << "no time zone data";
    struct Case {
        const char* name;
        QDateTime now;
        Minutes due;
        qint64 minutes;
    };
    const Case cases[] = {
        {"an ordinary day", QDateTime(QDate(2026, 3, 28), QTime(9, 45), berlin), at(2026, 3, 28, 10), 15},
        // 02:30 does not exist that night: it comes when the clocks jump from 02:00 to 03:00.
        {"clocks forward", QDateTime(QDate(2026, 3, 29), QTime(1, 50), berlin), at(2026, 3, 29, 2, 30), 10},
        {"across clocks forward", QDateTime(QDate(2026, 3, 29), QTime(1, 30), berlin), at(2026, 3, 29, 3, 15), 45},
        // 02:30 summer time, then an hour of 02:xx again before 03:00 winter time.
        {"clocks back", QDateTime::fromSecsSinceEpoch(QDateTime(QDate(2026, 10, 25), QTime(0, 30), QTimeZone::utc()).toSecsSinceEpoch(), berlin),
         at(2026, 10, 25, 3), 90},
    };
    for (const Case& c : cases) {
        const FixedClock clock(c.now);
        EXPECT_EQ(clock.msecsUntil(c.due), c.minutes * 60 * 1000) << c.name;
    }

    // On the morning the clocks go forward, an event at 03:30 with an hour's lead is due once
    // the clocks show 03:00, and not before.
    MemoryProvider store;
    StoredEvent e;
    e.event.start = at(2026, 3, 29, 3, 30);
    e.event.end = at(2026, 3, 29, 4);
    e.event.reminder = true;
    e.event.reminderMinutes = 60;
    ASSERT_TRUE(store.addEvent(e).ok);
    EXPECT_TRUE(due_reminders(store, wall_clock_minutes(QDateTime(QDate(2026, 3, 29), QTime(1, 59), berlin))).empty());
    const QDateTime jump = QDateTime(QDate(2026, 3, 29), QTime(1, 59), berlin).addSecs(60);
    EXPECT_EQ(jump.time(), QTime(3, 0));
    EXPECT_EQ(due_reminders(store, wall_clock_minutes(jump)).size(), 1u);
}

TEST(CalendarReminders, TheWindowDismissesSnoozesAndOpens)
{
    CalendarPage page;
    const QDateTime base(QDate(2024, 3, 1), QTime(9, 0));
    const Minutes now = wall_clock_minutes(base);
    with_reminder(page, "first", now + 10, 15);
    with_reminder(page, "second", now + 5, 15);
    with_reminder(page, "third", now + 14, 15);
    RemindersManager* manager = page.view()->remindersManager();
    manager->setClock(std::make_shared<FixedClock>(base));
    ASSERT_EQ(manager->due().size(), 3u);
    auto* list = reminders_window(page)->findChild<QTreeWidget*>(QStringLiteral("DueList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("5 minutes"));

    // Open shows the chosen event in the event dialog.
    list->setCurrentItem(list->topLevelItem(1));
    button(page, "Open")->click();
    ASSERT_EQ(page.dialogs.size(), 1u);
    EXPECT_EQ(page.dialogs[0].event.subject, "first");

    // Snooze by the chosen time: due again then, and stored with the event.
    auto* choice = reminders_window(page)->findChild<QComboBox*>(QStringLiteral("SnoozeChoice"));
    choice->setCurrentIndex(choice->findData(10));
    list->setCurrentItem(list->topLevelItem(0));
    button(page, "Snooze")->click();
    ASSERT_EQ(manager->due().size(), 2u);
    const auto stored = page.store().storedEvents();
    const auto second = std::find_if(stored.begin(), stored.end(), [](const StoredEvent& s) { return s.event.subject == "second"; });
    ASSERT_NE(second, stored.end());
    EXPECT_EQ(reminder_due_time(second->event), now + 10);

    list->setCurrentItem(list->topLevelItem(0));
    button(page, "Dismiss")->click();
    ASSERT_EQ(manager->due().size(), 1u);
    EXPECT_EQ(manager->due()[0].subject, "third");
    button(page, "DismissAll")->click();
    EXPECT_TRUE(manager->due().empty());
    manager->setClock(std::make_shared<FixedClock>(base.addSecs(10 * 60)));
    ASSERT_EQ(manager->due().size(), 1u);
    EXPECT_EQ(manager->due()[0].subject, "second");
}

// Dismiss All of many reminders is one change of the store: the store is told once (and so the
// reminders looked at again once), and what is written, within the second of a change, holds
// every dismissal.
TEST(CalendarReminders, DismissAllIsOneChangeOfTheStoreAndIsWritten)
{
    constexpr int Due = 100;
    for (const int kind : {MemoryStoreKind, DatabaseStoreKind}) {
        SCOPED_TRACE(store_kind_name(kind));
        DuePage due(kind, Due);
        ASSERT_EQ(due.manager->due().size(), static_cast<std::size_t>(Due));
        StoreKeeper* keeper = due.page->view()->storeKeeper();
        QSignalSpy told(keeper, &StoreKeeper::storeChanged);
        button(*due.page, "DismissAll")->click();
        EXPECT_TRUE(due.manager->due().empty());
        EXPECT_EQ(told.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!keeper->pending(), 5000);
        EXPECT_EQ(reminders_stored(kind, due.conf.path()), 0);
        EXPECT_TRUE(due.prompt.messageTexts().isEmpty());
    }
}

// A database that refuses one of the changes takes none of them: every reminder stays, in the
// database and in the window, and the user is told why.
TEST(CalendarReminders, DismissAllThatTheDatabaseRefusesDismissesNone)
{
    constexpr int Due = 20;
    DuePage due(DatabaseStoreKind, Due);
    ASSERT_EQ(due.manager->due().size(), static_cast<std::size_t>(Due));
    // The last of the list is refused.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refusing"));
        db.setDatabaseName(QString::fromStdString(due.conf.file("tesmar.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Event WHEN OLD.Subject = 'due %1' "
                                          "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                               .arg(Due - 1)));
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("refusing"));

    button(*due.page, "DismissAll")->click();
    const QStringList told = due.prompt.messageTexts();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("refused by the test"))) << told[0].toStdString();
    EXPECT_EQ(due.manager->due().size(), static_cast<std::size_t>(Due));
    EXPECT_EQ(reminders_stored(DatabaseStoreKind, due.conf.path()), Due);
}

TEST(CalendarReminders, ViewRemindersFollowsWhetherRemindersAreOn)
{
    CalendarPage page;
    CCalendarDemoView* view = page.view();
    EXPECT_TRUE(view->OnUpdateCommand(calcmd::ViewReminders)->enabled);
    reminders_window(page)->hide();
    view->OnCommand(calcmd::ViewReminders);
    EXPECT_TRUE(reminders_window(page)->isVisible());
    page.control()->enableReminders(false);
    EXPECT_FALSE(view->OnUpdateCommand(calcmd::ViewReminders)->enabled);
}
