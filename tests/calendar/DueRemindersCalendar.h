// A calendar whose reminders of every kind are due at one moment, for comparing Dismiss All with
// dismissing the same reminders one by one, on any store.
#pragma once
#include "CalendarStore.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct DueRemindersCalendar {
    // The moment the reminders are listed: Tuesday 5 March 2024, 09:50.
    cal::Minutes now;

    DueRemindersCalendar();
    // Adds to an empty store two single events due (one snoozed, one with a property of its
    // own), two occurrences of a series due (one snoozed, its pattern holding the entry of an
    // occurrence long over), an exception due beside an occurrence of its own series, an event
    // and an occurrence whose reminders are dismissed after they were listed, and an event due
    // later. Returns the list of due reminders as it was taken before those two dismissals.
    std::vector<cal::CalendarEvent> fill(cal::CalendarStore& store) const;
};

// A store of one kind on a folder, not yet opened or created.
using StoreMaker = std::function<std::unique_ptr<cal::CalendarStore>(const std::string& folder)>;

// Fills a new store in each folder, dismisses the listed reminders one by one in the first and
// all together in the second, and expects the same stored events in both, in memory and read
// again from the folders; the second store told its listener of one change. The stores are
// closed, their files left in the folders.
void dismiss_both_ways(const StoreMaker& make, const std::string& oneByOne, const std::string& together);
