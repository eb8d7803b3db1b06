// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the GUI thread, so the program can end in order.
#pragma once
#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; only one object may exist at a time. ok() tells whether it worked.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;   // restores the previous handlers

    bool ok() const { return m_notifier != nullptr; }

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};
