// The count of file offers peers hold open with the program, per peer address and in all, and the
// rule that admits or refuses a new one. Safe to use from the listener's thread and the GUI
// thread at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

class OpenOffers {
public:
    // An admitted offer, numbered in the order of admission; 0 is none.
    using Ticket = uint64_t;

    // At most `most` open offers in all and `mostPerAddress` from one address; at most
    // `givingWayAtOnce` offers on their way out to make room at one time.
    OpenOffers(size_t most, size_t mostPerAddress, size_t givingWayAtOnce);

    struct Admission {
        bool admitted = false;
        Ticket ticket = 0;   // the new offer's, once admitted
        // Not empty when the new offer takes the place of one of this address's: that address
        // owes an offer, its oldest unanswered one, to be refused and closed (owes() says whether
        // it still does).
        std::string givingWay;
    };
    // A new offer from `address`. Refused when the address holds mostPerAddress offers, or when
    // every place is taken and no address holds more offers than this one; otherwise admitted,
    // when every place is taken in the place of the oldest unanswered offer among the addresses
    // holding the most, so that how an address sorts decides nothing and a peer that has waited
    // longest for its user's answer gives way first.
    Admission admit(const std::string& address);
    // The user has begun to answer the offer (true), or has left it unanswered again (false): an
    // offer being answered does not give way.
    void answering(Ticket ticket, bool answering);
    // Whether `address` still owes an offer to make room; an offer of it that ends pays the debt.
    bool owes(const std::string& address) const;
    // The oldest offer of `address` the user has not begun to answer, the one it refuses to pay
    // its debt; 0 when the user is answering every one of them.
    Ticket oldestUnanswered(const std::string& address) const;
    // An admitted offer has ended and its connection is closed.
    void ended(Ticket ticket);
    // The offers admitted and not yet ended, those owed included.
    size_t open() const;

private:
    struct Held {
        size_t open = 0;
        size_t owed = 0;
        std::set<Ticket> unanswered;   // oldest first
        size_t kept() const { return open - owed; }
        // The unanswered offer that gives way next: the oldest past those already owed, which
        // are refused oldest first; 0 when there is none.
        Ticket nextGivingWay() const;
    };
    const size_t m_most;
    const size_t m_mostPerAddress;
    const size_t m_givingWayAtOnce;
    mutable std::mutex m_mutex;
    std::map<std::string, Held> m_held;
    std::map<Ticket, std::string> m_addresses;   // of the open offers
    Ticket m_next = 1;
    size_t m_open = 0;
    size_t m_owed = 0;
};

// The open offers this process allows, from its limit of open files (im_limits::open_offers_within).
size_t open_offers_allowed();
