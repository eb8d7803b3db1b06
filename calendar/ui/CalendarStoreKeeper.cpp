// Batched saving of the calendar store on the GUI thread.
#include "CalendarStoreKeeper.h"

#include "Prompt.h"

#include <QTimer>
#include <QWidget>

namespace calui {

StoreKeeper::StoreKeeper(cal::CalendarStore* store, QWidget* parent) : QObject(parent), m_parent(parent)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &StoreKeeper::flushNow);
    rebind(store);
}

StoreKeeper::~StoreKeeper()
{
    if (m_store)
        m_store->setChangeListener({});
}

void StoreKeeper::rebind(cal::CalendarStore* store)
{
    if (m_store)
        m_store->setChangeListener({});
    m_store = store;
    if (m_store)
        m_store->setChangeListener([this] { changed(); });
}

void StoreKeeper::setDelay(int milliseconds) { m_timer->setInterval(milliseconds); }

bool StoreKeeper::pending() const { return m_timer->isActive(); }

void StoreKeeper::changed()
{
    // The first change starts the second; later ones ride along.
    if (!m_timer->isActive())
        m_timer->start();
    emit storeChanged();
}

bool StoreKeeper::flushNow()
{
    m_timer->stop();
    if (!m_store || !m_store->isOpen())
        return true;
    return report(m_store->flush());
}

bool StoreKeeper::saveNow()
{
    m_timer->stop();
    if (!m_store || !m_store->isOpen())
        return true;
    return report(m_store->save());
}

bool StoreKeeper::report(const cal::StoreResult& r)
{
    if (r) {
        m_failureShown = false;
        return true;
    }
    const QString why = QString::fromStdString(r.error);
    emit saveFailed(why);
    // Told once until a save works again; the changes stay and are written with the next one.
    if (!m_failureShown) {
        m_failureShown = true;
        Prompt::error(m_parent, QStringLiteral("The calendar could not be saved: %1").arg(why));
    }
    return false;
}

}  // namespace calui
