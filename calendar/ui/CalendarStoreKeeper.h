// Keeps the calendar's store written: each change is saved within a second (changes in that
// second go together), everything at the end, and a failed save is told once.
#pragma once
#include "CalendarStore.h"

#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

namespace calui {

class StoreKeeper : public QObject {
    Q_OBJECT
public:
    // Listens to `store` (not owned; it outlives the keeper or is handed over with `rebind`).
    StoreKeeper(cal::CalendarStore* store, QWidget* parent);
    ~StoreKeeper() override;

    void rebind(cal::CalendarStore* store);
    // Writes what changed now, instead of when the second is up.
    bool flushNow();
    // The final save (the program ends): everything, whatever changed.
    bool saveNow();
    bool pending() const;
    // How long changes gather before they are written.
    void setDelay(int milliseconds);

signals:
    void saveFailed(const QString& why);
    // The store took a change (said at once, before it is written).
    void storeChanged();

private:
    void changed();
    bool report(const cal::StoreResult& r);

    cal::CalendarStore* m_store = nullptr;
    QPointer<QWidget> m_parent;
    QTimer* m_timer;
    bool m_failureShown = false;
};

}  // namespace calui
