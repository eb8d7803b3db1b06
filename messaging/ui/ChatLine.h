// One chat line from a peer, as the messaging hands it to the GUI thread.
#pragma once
#include <QString>

struct ChatLine {
    QString name;
    QString ip;
    QString text;
};
