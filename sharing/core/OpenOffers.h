// The count of file offers peers hold open with the program, per peer address and in all, and the
// rule that admits or refuses a new one. Safe to use from the listener's thread and the GUI
// thread at once.
#pragma once
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

class OpenOffers {
public:
    // At most `most` open offers in all and `mostPerAddress` from one address; at most
    // `givingWayAtOnce` offers on their way out to make room at one time.
    OpenOffers(size_t most, size_t mostPerAddress, size_t givingWayAtOnce);

    struct Admission {
        bool admitted = false;
        // Not empty when the new offer takes the place of one of this address's: that address
        // owes an offer, to be refused and closed (owes() says whether it still does).
        std::string givingWay;
    };
    // A new offer from `address`. Refused when the address holds mostPerAddress offers, or when
    // every place is taken and no address holds more offers than this one; otherwise admitted, in
    // the place of an offer of the address holding the most when every place is taken.
    Admission admit(const std::string& address);
    // Whether `address` still owes an offer to make room; an offer of it that ends pays the debt.
    bool owes(const std::string& address) const;
    // An admitted offer from `address` has ended and its connection is closed.
    void ended(const std::string& address);
    // The offers admitted and not yet ended, those owed included.
    size_t open() const;

private:
    struct Held {
        size_t open = 0;
        size_t owed = 0;
        size_t kept() const { return open - owed; }
    };
    const size_t m_most;
    const size_t m_mostPerAddress;
    const size_t m_givingWayAtOnce;
    mutable std::mutex m_mutex;
    std::map<std::string, Held> m_held;
    size_t m_open = 0;
    size_t m_owed = 0;
};

// The open offers this process allows, from its limit of open files (im_limits::open_offers_within).
size_t open_offers_allowed();
