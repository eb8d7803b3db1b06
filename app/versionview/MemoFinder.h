// Find and Find Next: the search of the versions' memos for a keyword, in the order the versions were stored.
#pragma once
#include "FindState.h"
#include "mylib_dbm.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MemoFinder {
public:
    // Asks the user for a keyword: nullopt when the dialog was cancelled.
    using KeywordAsker = std::function<std::optional<std::string>()>;
    // Hands visit(index, memo) the memos of the listed versions from index `first` on, in
    // listing order, until visit returns false (OpenRepository::eachMemo).
    using MemoScan =
        std::function<void(std::size_t first, const std::function<bool(std::size_t index, std::string_view memo)>& visit)>;

    struct Outcome {
        bool asked = false;      // the keyword dialog was shown
        bool searched = false;   // a search ran (a keyword was at hand and the start lay inside)
        int index = -1;          // index of the matching record, -1 when none
        int32_t id = 0;          // its id
    };

    // True when the memo holds the keyword byte for byte (case counts).
    static bool memoContains(std::string_view memo, const std::string& keyword);
    // Index of the first of `count` versions from `start` on whose memo holds the keyword; -1
    // when none. No wrap-around: versions before `start` are never looked at.
    static int findFrom(std::size_t count, const MemoScan& memos, int start, const std::string& keyword);

    // One Find (next false) or Find Next (next true) on `state` over the listed `records`,
    // whose memos `memos` reads. Find always asks and searches from the first record; Find
    // Next searches on from the saved position with the saved keyword and asks only while no
    // keyword is saved. A confirmed keyword replaces the saved one; a match moves the position
    // past it; a miss, a cancel or an empty keyword changes the position not at all.
    static Outcome run(FindState& state, const std::vector<dbm_entry>& records, const MemoScan& memos, bool next,
                       const KeywordAsker& ask);
};
