// Chat lines dropped on their way to the GUI thread, as the messaging hands them on: how many of
// each sender's, and how many of senders it could not tell apart.
#pragma once
#include <QList>
#include <QString>
#include <cstdint>

struct ChatDrops {
    struct Sender {
        QString name;
        QString ip;
        uint64_t lines = 0;
    };
    QList<Sender> senders;
    uint64_t untold = 0;
    bool isEmpty() const { return senders.isEmpty() && untold == 0; }
};
