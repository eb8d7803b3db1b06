// How much the peers on the network may make this program hold: every bound on what arrives from
// outside, per sender address and in all. Generous for real use; what passes them is dropped and
// counted, never queued.
#pragma once
#include <chrono>
#include <cstddef>

namespace im_limits {

// Rows of the online-user list one source address may fill, and all addresses together.
constexpr size_t OnlineRowsPerAddress = 16;
constexpr size_t OnlineRows = 1024;

// Accepted connections waiting for their first packet: in all, and from one address, so that one
// host's silent connections cannot keep the others' offers out. A new connection takes the place
// of one idle past WaitingConnectionGrace: from an address that holds its share, of that address's
// oldest such connection; when every slot is taken, of the oldest such connection of the address
// that holds the most. When none has passed its grace, the new connection is the one refused:
// at once from an address holding its share; otherwise once NewestConnectionGrace has passed
// without its request, the listener taking no other connection meanwhile (so one more, the
// newest, is held for that moment).
constexpr size_t PendingConnections = 64;
constexpr size_t PendingConnectionsPerAddress = 8;

// How long a waiting connection keeps its place before it may be closed to make room, so that a
// peer sending its request a moment after connecting keeps it even while others open connections
// as fast as they are closed.
constexpr std::chrono::milliseconds WaitingConnectionGrace{250};
// How long the newest connection has for its request when no waiting one may give way.
constexpr std::chrono::milliseconds NewestConnectionGrace{100};

// The time an accepted connection has to send its whole first packet (a file offer, sent at once
// after the connect); a connection that has not sent it by then is closed, whatever part of it came.
constexpr std::chrono::milliseconds FirstPacketTimeout{5000};

// Offers of files one peer address may hold open at once.
constexpr int OpenOffersPerAddress = 4;

// Offers of files all peers together may hold open at once. Past them a new offer is refused at
// once, unless its address holds fewer open offers than another: then, among the addresses
// holding the most, the oldest unanswered offer is refused to make room, so that addresses filling
// the bound cannot keep another peer out. An offer whose sender closes its connection before it is
// answered leaves the bound at once. At most OpenOffersGivingWay offers are on their way out at one
// time; past them a new offer is refused until the program has closed them.
constexpr size_t OpenOffers = 64;
constexpr size_t OpenOffersGivingWay = 8;

// Descriptors an open offer holds: its connection, the wake-up of its dialog's thread and, once
// accepted, the file it is written to.
constexpr size_t DescriptorsPerOpenOffer = 3;
// Descriptors left to the program's own files, windows and threads, which peers must never take.
constexpr size_t DescriptorsOfTheProgram = 128;

// The open offers allowed in a process that may hold `openFiles` descriptors: OpenOffers, or fewer
// when so many, with those giving way and the connections waiting for a first packet (and the
// newest one), would leave the program fewer than DescriptorsOfTheProgram; at least one.
constexpr size_t open_offers_within(unsigned long long openFiles)
{
    const unsigned long long kept =
        DescriptorsOfTheProgram + PendingConnections + 1 + OpenOffersGivingWay * DescriptorsPerOpenOffer;
    const unsigned long long room = openFiles > kept ? (openFiles - kept) / DescriptorsPerOpenOffer : 0;
    return room < 1 ? 1 : room < OpenOffers ? static_cast<size_t>(room) : OpenOffers;
}

// Chat windows that peers' lines may open: per source address, and in all. Past them, a new
// peer's line takes over the window idle longest (of its own address once that has its share):
// first the windows of peers that sent one line, then those of peers that sent more, and those
// the user opened with Chat or wrote in last, so every new peer gets a window and a flood of new
// names does not take a conversation's window.
constexpr size_t ChatWindowsPerAddress = 16;
constexpr size_t ChatWindows = 64;

// Chat lines shown in one turn of the GUI thread: a full history sheds its oldest lines as new
// ones come, which takes a while per line, so a flood is shown a share at a time and the program
// answers the user in between. What the turns cannot take waits in the hand-over, or is dropped.
constexpr size_t ChatLinesPerTurn = 200;

// Chat windows opened in one turn of the GUI thread: opening one takes a while, so a crowd of new
// peers opens theirs over several turns and the program answers the user in between.
constexpr size_t NewChatWindowsPerTurn = 8;

// Lines a chat window keeps; older lines leave the history. Open windows share
// ChatHistoryLinesInAll, each keeping at least ChatHistoryLinesLeast, so peers that fill windows
// of their own cannot make the histories together hold more than that many lines.
constexpr int ChatHistoryLines = 2000;
constexpr int ChatHistoryLinesInAll = 8000;
constexpr int ChatHistoryLinesLeast = ChatHistoryLinesInAll / static_cast<int>(ChatWindows);

// Chat lines on their way from the messaging thread to the GUI thread, and lines waiting there
// for their window to open. Each source address has its share: while either is full, a line from
// an address holding fewer lines than another takes the place of that one's newest line; what
// does not fit is dropped and counted.
constexpr size_t ChatLinesInHandOver = 1000;

// Chat lines dropped in a flood, and the lines of windows taken over by new peers, are told in one
// notice: once the flood has passed (no line dropped for ChatFloodQuiet) and, while it goes on, at
// most once per ChatFloodNoticeEvery. It tells up to ChatFloodSendersCounted senders apart; past
// them it gives the least number there were.
constexpr std::chrono::milliseconds ChatFloodQuiet{2000};
constexpr std::chrono::milliseconds ChatFloodNoticeEvery{5000};
constexpr size_t ChatFloodSendersCounted = 10000;

}  // namespace im_limits
