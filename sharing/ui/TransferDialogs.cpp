// Making, counting and ending the transfer dialogs.
#include "TransferDialogs.h"

#include "CSendFileByIM.h"
#include "Prompt.h"
#include "VersionStream.h"

#include <QCoreApplication>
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

TransferDialogs::TransferDialogs(QObject* parent) : QObject(parent) {}

TransferDialogs::~TransferDialogs()
{
    shutdown();
}

void TransferDialogs::shutdown()
{
    for (CSendFileByIM* d : m_dialogs)
        delete d;   // cancels, refuses an open offer and joins its thread, quietly
    m_dialogs.clear();
}

std::vector<CSendFileByIM*> TransferDialogs::dialogs() const
{
    return m_dialogs;
}

void TransferDialogs::adopt(CSendFileByIM* dialog, const std::string& offerAddress)
{
    m_dialogs.push_back(dialog);
    connect(dialog, &CSendFileByIM::ended, this, [this, dialog, offerAddress] {
        if (!offerAddress.empty()) {
            std::lock_guard lock(m_offersMutex);
            if (--m_openOffers[offerAddress] <= 0)
                m_openOffers.erase(offerAddress);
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
    adopt(dialog, {});
    return dialog;
}

bool TransferDialogs::offerArrived(const FileOffer& offer)
{
    if (offer.length < 0 || offer.socket == MYLIB_INVALID_SOCKET)
        return false;
    const std::string address = peer_address(offer.socket);
    {
        std::lock_guard lock(m_offersMutex);
        int& open = m_openOffers[address];
        if (open >= MaxOffersPerAddress)
            return false;
        ++open;
    }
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
    auto make = [this, pending, address] {
        pending->taken = true;
        const FileOffer& o = pending->offer;
        auto* dialog = new CSendFileByIM(CSendFileByIM::ReceiveMode,
                                         QString::fromStdString(transfer::safe_file_name(o.fileName)),
                                         QString::fromStdString(o.sender), QString(), o.socket, o.length, nullptr);
        adopt(dialog, address);
    };
    if (QThread::currentThread() == thread())
        make();
    else
        QMetaObject::invokeMethod(this, make, Qt::QueuedConnection);
    return true;
}
