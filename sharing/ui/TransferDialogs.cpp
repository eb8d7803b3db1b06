// Making, counting and ending the transfer dialogs.
#include "TransferDialogs.h"

#include "CSendFileByIM.h"
#include "Prompt.h"
#include "VersionStream.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <memory>
#include <sys/socket.h>

namespace {

std::string peer_address(mylib_socket_t socket)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &sa.sin_addr, text, sizeof text);
    return text;
}

}  // namespace

TransferDialogs::TransferDialogs(QObject* parent)
    : QObject(parent), m_offers(open_offers_allowed(), MaxOffersPerAddress, im_limits::OpenOffersGivingWay)
{
    // The news crosses to this object's thread, which alone touches the dialogs.
    m_watch = std::make_unique<OfferWatch>([this](OfferWatch::Key ticket) {
        QMetaObject::invokeMethod(this, [this, ticket] { offerWithdrawn(ticket); }, Qt::QueuedConnection);
    });
}

TransferDialogs::~TransferDialogs()
{
    shutdown();
    m_watch.reset();   // its thread ends before this object does
}

void TransferDialogs::shutdown()
{
    for (CSendFileByIM* d : m_dialogs) {
        if (const auto offer = m_offerOf.find(d); offer != m_offerOf.end())
            m_offers.ended(offer->second.ticket);
        // A dialog whose save dialog or message box is open returns into its own code once that
        // closes, as it does when the program ends: it is ended now and deleted afterwards.
        if (d->asking()) {
            d->shutdown();
            d->deleteLater();
        } else {
            delete d;   // cancels, refuses an open offer and joins its thread, quietly
        }
    }
    m_dialogs.clear();
    m_offerOf.clear();
}

std::vector<CSendFileByIM*> TransferDialogs::dialogs() const
{
    return m_dialogs;
}

void TransferDialogs::adopt(CSendFileByIM* dialog, const std::optional<Offer>& offer)
{
    m_dialogs.push_back(dialog);
    if (offer) {
        m_offerOf[dialog] = *offer;
        connect(dialog, &CSendFileByIM::answering, this,
                [this, ticket = offer->ticket](bool answering) { m_offers.answering(ticket, answering); });
        dialog->watchWithdrawal(*m_watch, offer->ticket);
    }
    connect(dialog, &CSendFileByIM::ended, this, [this, dialog, offer] {
        if (offer) {
            m_offers.ended(offer->ticket);
            m_offerOf.erase(dialog);
        }
        std::erase(m_dialogs, dialog);
        dialog->deleteLater();   // its thread has been joined
    });
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    emit dialogOpened(dialog);
}

CSendFileByIM* TransferDialogs::sendVersion(const OpenRepository& repository, int32_t id, const QString& ownName,
                                            const QString& address, QWidget* messageOwner)
{
    const dbm_entry* record = repository.isOpen() ? repository.find(id) : nullptr;
    if (!record)
        return nullptr;
    auto stream = std::make_shared<VersionStream>(repository.basePath(), *record);
    if (!stream->ok()) {
        Prompt::error(messageOwner,
                      QString::fromStdString(transfer::send_message(transfer::SendOutcome::Failed, record->fname)),
                      QStringLiteral("ERROR"));
        return nullptr;
    }
    auto* dialog = new CSendFileByIM(
        CSendFileByIM::SendMode, QString::fromUtf8(record->fname), ownName, address, MYLIB_INVALID_SOCKET,
        record->len, [stream](int64_t offset, char* buffer, int size) { return stream->read(offset, buffer, size); });
    dialog->setPort(m_port);
    adopt(dialog, std::nullopt);
    return dialog;
}

bool TransferDialogs::offerArrived(const FileOffer& offer)
{
    if (offer.length < 0 || offer.socket == MYLIB_INVALID_SOCKET)
        return false;
    const std::string address = peer_address(offer.socket);
    const OpenOffers::Admission admission = m_offers.admit(address);
    if (!admission.admitted)
        return false;
    // The socket is ours from here; should the dialog never be made (the program is ending), it is
    // refused and closed with the call.
    struct Pending {
        FileOffer offer;
        bool taken = false;
        ~Pending()
        {
            if (!taken) {
                transfer::answer_offer(offer.socket, false);
                mylib_socket_close(offer.socket);
            }
        }
    };
    auto pending = std::make_shared<Pending>();
    pending->offer = offer;
    auto make = [this, pending, offer = Offer{address, admission.ticket}, givingWay = admission.givingWay] {
        pending->taken = true;
        const FileOffer& o = pending->offer;
        auto* dialog = new CSendFileByIM(CSendFileByIM::ReceiveMode,
                                         QString::fromStdString(transfer::safe_file_name(o.fileName)),
                                         QString::fromStdString(o.sender), QString(), o.socket, o.length, nullptr);
        adopt(dialog, offer);
        if (!givingWay.empty())
            giveWay(givingWay);
    };
    if (QThread::currentThread() == thread())
        make();
    else
        QMetaObject::invokeMethod(this, make, Qt::QueuedConnection);
    return true;
}

void TransferDialogs::giveWay(const std::string& address)
{
    if (!m_offers.owes(address))
        return;   // one of its offers has ended since, and made the room
    // The oldest first; an offer whose Accept was pressed (its save dialog may be open) is the
    // user's, and stays. None: the user is answering every one of them, and the first to end
    // pays the debt.
    if (const OpenOffers::Ticket oldest = m_offers.oldestUnanswered(address); oldest != 0)
        if (CSendFileByIM* d = dialogOf(oldest))
            d->onCancel();   // refuses the offer, closes its connection and ends the dialog
}

CSendFileByIM* TransferDialogs::dialogOf(OpenOffers::Ticket ticket) const
{
    for (CSendFileByIM* d : m_dialogs)
        if (const auto offer = m_offerOf.find(d); offer != m_offerOf.end() && offer->second.ticket == ticket)
            return d;
    return nullptr;
}

void TransferDialogs::offerWithdrawn(OpenOffers::Ticket ticket)
{
    if (CSendFileByIM* d = dialogOf(ticket))
        d->offerWithdrawn();
}
