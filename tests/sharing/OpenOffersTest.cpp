// Tests of the rule that admits peers' file offers: per address, in all, and the place a new
// address's offer takes once every place is taken: the oldest unanswered offer among the addresses
// holding the most gives way.
#include "MessagingLimits.h"
#include "OpenOffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One step: "+a" offers from a, to be admitted (in the place of one of `givingWay`'s when that is
// not empty) or refused; "-a" ends a's oldest open offer; "*a" begins to answer a's oldest
// unanswered offer and "?a" leaves a's offer being answered unanswered again.
struct Step {
    Step(const char* w, bool a = true, const char* g = "") : what(w), admitted(a), givingWay(g) {}
    std::string what;
    bool admitted;
    std::string givingWay;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    size_t open;                     // open at the end
    std::vector<std::string> owing;  // addresses owing an offer at the end
};

}  // namespace

TEST(OpenOffers, AdmitsPerAddressAndInAllAndMakesRoomForAnAddressHoldingFewer)
{
    // Four places in all, two per address, one offer giving way at a time.
    const std::vector<Case> cases = {
        {"one address holds its share and no more",
         {{"+a"}, {"+a"}, {"+a", false}, {"-a"}, {"+a"}},
         2, {}},
        {"every place taken: a new address takes the place of the one holding the most",
         {{"+a"}, {"+a"}, {"+b"}, {"+c"}, {"+d", true, "a"}},
         5, {"a"}},
        {"an offer giving way still counts for its address",
         {{"+a"}, {"+a"}, {"+b"}, {"+c"}, {"+d", true, "a"}, {"+a", false}},
         5, {"a"}},
        {"one at a time gives way; once it has ended the next may",
         {{"+a"}, {"+a"}, {"+b"}, {"+b"}, {"+c", true, "a"}, {"+d", false}, {"-a"}, {"+d", true, "b"}},
         5, {"b"}},
        {"any ending offer of the owing address pays its debt",
         {{"+a"}, {"+a"}, {"+b"}, {"+c"}, {"+d", true, "a"}, {"-a"}, {"-a"}},
         3, {}},
        {"refused when no other address holds more than this one",
         {{"+a"}, {"+b"}, {"+c"}, {"+d"}, {"+a", false}, {"+e", true, "a"}},
         5, {"a"}},
        {"places freed by endings are taken without anyone giving way",
         {{"+a"}, {"+a"}, {"+b"}, {"+b"}, {"-b"}, {"+c"}},
         4, {}},
        {"among addresses holding as many, the oldest offer gives way, however the addresses sort",
         {{"+d"}, {"+c"}, {"+b"}, {"+a"}, {"+e", true, "d"}},
         5, {"d"}},
        {"one-offer peers one after another: each makes the oldest give way, not the one before it",
         {{"+d"}, {"+c"}, {"+b"}, {"+a"}, {"+y", true, "d"}, {"-d"}, {"+x", true, "c"}, {"-c"}, {"+w", true, "b"}},
         5, {"b"}},
        {"an offer being answered does not give way; the next oldest does",
         {{"+d"}, {"+c"}, {"+b"}, {"+a"}, {"*d"}, {"+e", true, "c"}},
         5, {"c"}},
        {"an offer left unanswered again gives way as its age says",
         {{"+d"}, {"+c"}, {"+b"}, {"+a"}, {"*d"}, {"?d"}, {"+e", true, "d"}},
         5, {"d"}},
        {"the address holding the most gives way, though another's offer is older",
         {{"+a"}, {"+b"}, {"+b"}, {"+c"}, {"+d", true, "b"}},
         5, {"b"}},
        {"when the user answers every offer of those holding the most, one of them owes all the same",
         {{"+a"}, {"+b"}, {"+c"}, {"+d"}, {"*a"}, {"*b"}, {"*c"}, {"*d"}, {"+e", true, "a"}},
         5, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenOffers offers(4, 2, 1);
        std::map<std::string, std::deque<OpenOffers::Ticket>> open;   // oldest first
        std::set<OpenOffers::Ticket> answering;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            const std::string address = s.what.substr(1);
            std::deque<OpenOffers::Ticket>& own = open[address];
            if (s.what[0] == '-') {
                ASSERT_FALSE(own.empty()) << "step " << i;
                offers.ended(own.front());
                own.pop_front();
                continue;
            }
            if (s.what[0] == '*' || s.what[0] == '?') {
                const bool begin = s.what[0] == '*';
                const auto t = std::find_if(own.begin(), own.end(), [&](OpenOffers::Ticket t) {
                    return answering.count(t) != static_cast<size_t>(begin);
                });
                ASSERT_NE(t, own.end()) << "step " << i;
                offers.answering(*t, begin);
                begin ? (void)answering.insert(*t) : (void)answering.erase(*t);
                continue;
            }
            const OpenOffers::Admission admission = offers.admit(address);
            EXPECT_EQ(admission.admitted, s.admitted) << "step " << i << " " << s.what;
            EXPECT_EQ(admission.givingWay, s.givingWay) << "step " << i << " " << s.what;
            EXPECT_EQ(admission.ticket != 0, admission.admitted);
            if (admission.admitted)
                own.push_back(admission.ticket);
        }
        EXPECT_EQ(offers.open(), c.open);
        for (const char* address : {"a", "b", "c", "d", "e", "w", "x", "y"}) {
            const bool owing = std::find(c.owing.begin(), c.owing.end(), address) != c.owing.end();
            EXPECT_EQ(offers.owes(address), owing) << address;
        }
    }
}

TEST(OpenOffers, TheBoundLeavesTheProgramItsOwnDescriptors)
{
    // The common limit of 1,024 open files allows the full bound.
    EXPECT_EQ(im_limits::open_offers_within(1024), im_limits::OpenOffers);
    EXPECT_EQ(im_limits::open_offers_within(~0ULL), im_limits::OpenOffers);
    for (unsigned long long limit = 0; limit <= 4096; ++limit) {
        const size_t offers = im_limits::open_offers_within(limit);
        ASSERT_GE(offers, 1u) << limit;
        ASSERT_LE(offers, im_limits::OpenOffers) << limit;
        // What peers can make the program hold, where the limit leaves room for any of it.
        const unsigned long long held = (offers + im_limits::OpenOffersGivingWay) * im_limits::DescriptorsPerOpenOffer
                                        + im_limits::PendingConnections;
        if (offers > 1) {
            ASSERT_LE(held + im_limits::DescriptorsOfTheProgram, limit) << limit;
        }
    }
}
