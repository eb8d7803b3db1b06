// The calendar view with its store: what the user is told at start, saves within a second of a
// change, and a failing save told once.
#include "CCalendarDemoView.h"
#include "CalendarControl.h"
#include "CalendarStoreFactory.h"
#include "CalendarStoreKeeper.h"
#include "RemindersManager.h"
#include "ScriptedPrompt.h"
#include "TempDir.h"
#include "XmlCalendarStore.h"

#include <QDateTime>
#include <QDir>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

using namespace cal;

TEST(CalendarViewStore, ADatabaseThatIsNoneIsSetAsideAndTheUserToldOnceTheWindowIsUp)
{
    TempDir conf;
    ASSERT_TRUE(writeFileBytes(conf.file("tesmar.db"), "not a database at all"));
    ScriptedPrompt prompt;
    QSplitter splitter;
    auto* view = new CCalendarDemoView(QString::fromStdString(conf.path()), &splitter);
    EXPECT_TRUE(prompt.messageTexts().isEmpty());
    QTRY_COMPARE(prompt.messageTexts().size(), 1);
    EXPECT_TRUE(prompt.messageTexts()[0].contains(QStringLiteral("tesmar.db.bad-"))) << prompt.messageTexts()[0].toStdString();
    EXPECT_EQ(view->calendarControl()->dataProvider()->kind(), MemoryStoreKind);
    EXPECT_TRUE(fileExists(conf.file("tesmar.xtp_cal")));
    EXPECT_FALSE(fileExists(conf.file("tesmar.db")));
}

TEST(CalendarViewStore, ChangesAreSavedWithinASecondAndAFailingSaveIsToldOnce)
{
    TempDir home;
    const std::string conf = home.file("conf");
    ASSERT_EQ(::mkdir(conf.c_str(), 0755), 0);
    {
        XmlCalendarStore xml(xml_store_connection(conf));
        ASSERT_TRUE(xml.create().ok);
    }
    ScriptedPrompt prompt;
    QSplitter splitter;
    auto* view = new CCalendarDemoView(QString::fromStdString(conf), &splitter);
    CalendarStore* store = view->calendarControl()->dataProvider();
    ASSERT_EQ(store->kind(), MemoryStoreKind);

    StoredEvent e;
    e.event.subject = "written soon";
    e.event.start = at(2024, 5, 6, 9);
    e.event.end = at(2024, 5, 6, 10);
    ASSERT_TRUE(store->addEvent(e).ok);
    EXPECT_TRUE(view->storeKeeper()->pending());
    QTRY_VERIFY_WITH_TIMEOUT(readFileBytes(conf + "/tesmar.xtp_cal").find("written soon") != std::string::npos, 2000);

    // The folder goes away: the save fails, is told once, and the change waits for the next one.
    const std::string away = home.file("away");
    ASSERT_EQ(std::rename(conf.c_str(), away.c_str()), 0);
    e.event.subject = "waits";
    ASSERT_TRUE(store->addEvent(e).ok);
    EXPECT_FALSE(view->storeKeeper()->flushNow());
    EXPECT_FALSE(view->storeKeeper()->flushNow());
    EXPECT_EQ(prompt.messageTexts().size(), 1);
    ASSERT_EQ(std::rename(away.c_str(), conf.c_str()), 0);
    EXPECT_TRUE(view->storeKeeper()->flushNow());
    EXPECT_NE(readFileBytes(conf + "/tesmar.xtp_cal").find("waits"), std::string::npos);
    EXPECT_EQ(prompt.messageTexts().size(), 1);
}

namespace {

// A calendar file of `count` events a day apart, and one more whose reminder is due now.
void write_calendar(const std::string& conf, int count)
{
    XmlCalendarStore xml(xml_store_connection(conf));
    ASSERT_TRUE(xml.create().ok);
    for (int i = 0; i < count; ++i) {
        StoredEvent e;
        e.event.subject = "filler " + std::to_string(i);
        e.event.start = at(2024, 1, 1, 9) + i * MinutesPerDay;
        e.event.end = e.event.start + 30;
        ASSERT_TRUE(xml.addEvent(e).ok);
    }
    StoredEvent due;
    due.event.subject = "due now";
    due.event.start = calui::wall_clock_minutes(QDateTime::currentDateTime()) + 5;
    due.event.end = due.event.start + 30;
    due.event.reminder = true;
    due.event.reminderMinutes = 15;
    ASSERT_TRUE(xml.addEvent(due).ok);
    ASSERT_TRUE(xml.save().ok);
}

}  // namespace

// Read in the background: until the store arrives the calendar shows nothing and takes no
// change; then it holds every event, and a reminder already due is announced.
TEST(CalendarViewStore, ABackgroundLoadShowsNothingUntilTheWholeStoreArrives)
{
    TempDir conf;
    write_calendar(conf.path(), 3000);
    ScriptedPrompt prompt;
    QSplitter splitter;
    auto* view = new CCalendarDemoView(QString::fromStdString(conf.path()), &splitter, CCalendarDemoView::StoreLoading::InBackground);
    QSignalSpy loaded(view, &CCalendarDemoView::storeLoaded);
    // As the window does once it is up, which is before the store can arrive.
    view->OnInitialUpdate();
    EXPECT_TRUE(view->remindersManager()->due().empty());
    CalendarStore* loading = view->calendarControl()->dataProvider();
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->storedEvents().empty());
    StoredEvent early;
    early.event.subject = "too early";
    early.event.start = at(2024, 5, 6, 9);
    early.event.end = at(2024, 5, 6, 10);
    const StoreResult refused = loading->addEvent(early);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("still being read"), std::string::npos) << refused.error;

    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_FALSE(view->storeLoading());
    const std::vector<StoredEvent> events = view->calendarControl()->dataProvider()->storedEvents();
    EXPECT_EQ(events.size(), 3001u);
    ASSERT_EQ(view->remindersManager()->due().size(), 1u);
    EXPECT_EQ(view->remindersManager()->due()[0].subject, "due now");
    EXPECT_TRUE(prompt.messageTexts().isEmpty());
}

// A view closed while its store is still being read drops it unread: the file stays byte for
// byte as it was, with nothing left beside it.
TEST(CalendarViewStore, AViewClosedWhileItsStoreIsReadLeavesTheFileAsItWas)
{
    TempDir conf;
    write_calendar(conf.path(), 20000);
    const std::string file = conf.file("tesmar.xtp_cal");
    const std::string before = readFileBytes(file);
    {
        ScriptedPrompt prompt;
        QSplitter splitter;
        new CCalendarDemoView(QString::fromStdString(conf.path()), &splitter, CCalendarDemoView::StoreLoading::InBackground);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(readFileBytes(file), before);
    EXPECT_EQ(QDir(QString::fromStdString(conf.path())).entryList(QDir::Files), QStringList{QStringLiteral("tesmar.xtp_cal")});
}
