// Every transfer dialog of the program: versions sent to online users, offers taken from peers.
#pragma once
#include "MessagingEngine.h"
#include "OfferWatch.h"
#include "OpenOffers.h"
#include "OpenRepository.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CSendFileByIM;

class TransferDialogs : public QObject {
    Q_OBJECT
public:
    // Open offers one peer address may hold at once; more are refused.
    static constexpr int MaxOffersPerAddress = im_limits::OpenOffersPerAddress;

    explicit TransferDialogs(QObject* parent = nullptr);
    // Ends every transfer at once, without messages, and waits for their threads.
    ~TransferDialogs() override;

    // Send By IM once a user is picked: a send-mode dialog for version `id` of the open
    // repository, its bytes read from the store while they are sent. Nothing happens for an id
    // that is not among the records; a version that cannot be read shows the send error.
    CSendFileByIM* sendVersion(const OpenRepository& repository, int32_t id, const QString& ownName,
                               const QString& address, QWidget* messageOwner = nullptr);

    // An offer read by the listener; callable on any thread. False (the listener then refuses it
    // and closes the connection) for a negative length, when the sender's address holds
    // MaxOffersPerAddress open offers, or when the open offers of all peers are at their bound
    // (open_offers_allowed()) and no address holds more than the sender's; otherwise the offer
    // belongs to this object and a receive-mode dialog shows it, under a safe base name of the
    // offered one. Taken in the place of another, it has the oldest offer the user has not begun
    // to answer among the addresses holding the most refused and its dialog closed. An offer
    // whose sender closes its connection before the user answers it is withdrawn: its dialog
    // closes and its place is free again.
    bool offerArrived(const FileOffer& offer);

    void shutdown();
    std::vector<CSendFileByIM*> dialogs() const;
    void setPort(int port) { m_port = port; }   // the recipients' port; for tests

signals:
    void dialogOpened(CSendFileByIM* dialog);

private:
    // A receive-mode dialog's offer: the offering peer's address and its admission.
    struct Offer {
        std::string address;
        OpenOffers::Ticket ticket = 0;
    };
    void adopt(CSendFileByIM* dialog, const std::optional<Offer>& offer);
    // Refuses the oldest offer from `address` the user has not begun to answer, while the
    // address still owes one to make room.
    void giveWay(const std::string& address);
    // The watch told that the offer admitted under `ticket` was withdrawn; on this object's thread.
    void offerWithdrawn(OpenOffers::Ticket ticket);
    // The receive-mode dialog of the offer admitted under `ticket`; null when it has ended.
    CSendFileByIM* dialogOf(OpenOffers::Ticket ticket) const;

    std::vector<CSendFileByIM*> m_dialogs;   // owned; deleted once ended
    std::map<const CSendFileByIM*, Offer> m_offerOf;   // of the receive-mode dialogs
    OpenOffers m_offers;
    std::unique_ptr<OfferWatch> m_watch;   // one thread for every offer waiting for its answer
    int m_port = IM_TCP_PORT;
};
