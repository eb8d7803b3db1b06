// The calendar's document: no data of its own; it only knows the one view that shows it.
#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

class CCalendarDoc : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The document is never loaded or saved; a new one is always ready.
    bool OnNewDocument() { return true; }
    void addView(QWidget* view) { m_view = view; }
    QWidget* view() const { return m_view; }

private:
    QPointer<QWidget> m_view;
};
