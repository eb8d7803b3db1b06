// Find and Find Next: the search of the versions' memos for a keyword, in the order the versions were stored.
#pragma once
#include "FindState.h"
#include "mylib_dbm.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class MemoFinder {
public:
    // Asks the user for a keyword: nullopt when the dialog was cancelled.
    using KeywordAsker = std::function<std::optional<std::string>()>;

    struct Outcome {
        bool asked = false;      // the keyword dialog was shown
        bool searched = false;   // a search ran (a keyword was at hand and the start lay inside)
        int index = -1;          // index of the matching record, -1 when none
        int32_t id = 0;          // its id
    };

    // True when the memo holds the keyword byte for byte (case counts).
    static bool memoContains(const dbm_record& record, const std::string& keyword);
    // Index of the first record from `start` on whose memo holds the keyword; -1 when none.
    // No wrap-around: records before `start` are never looked at.
    static int findFrom(const std::vector<dbm_record>& records, int start, const std::string& keyword);

    // One Find (next false) or Find Next (next true) on `state`. Find always asks and searches
    // from the first record; Find Next searches on from the saved position with the saved
    // keyword and asks only while no keyword is saved. A confirmed keyword replaces the saved
    // one; a match moves the position past it; a miss, a cancel or an empty keyword changes
    // the position not at all.
    static Outcome run(FindState& state, const std::vector<dbm_record>& records, bool next,
                       const KeywordAsker& ask);
};
