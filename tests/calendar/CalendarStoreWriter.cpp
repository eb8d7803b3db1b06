// A small program for the tests: opens the calendar store of a configuration folder as Quillet
// does, adds one event, says "added" and keeps running until it is killed.
//   calendar_store_writer <conf folder> <subject>
#include "CalendarStoreFactory.h"
#include "CalendarStoreKeeper.h"
#include "SqlCalendarStore.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    cal::StoreChoice choice = cal::choose_calendar_store(argv[1], calsql::make_database_store);
    calui::StoreKeeper keeper(choice.store.get(), nullptr);
    cal::StoredEvent e;
    e.event.subject = argv[2];
    e.event.start = cal::at(2024, 5, 6, 9);
    e.event.end = cal::at(2024, 5, 6, 10);
    if (!choice.store->addEvent(e))
        return 1;
    std::printf("added %d\n", choice.store->kind());
    std::fflush(stdout);
    return app.exec();
}
