// What both programs show at start about a revision counter that was damaged.
#pragma once

class QWidget;
struct CounterNotice;

// Shows the notice as a warning (the counter was repaired) or an error (it stays damaged);
// nothing when the notice is empty.
void show_counter_notice(QWidget* parent, const CounterNotice& notice);
