// The memo search shared by Find and Find Next.
#include "MemoFinder.h"

#include <cstring>
#include <string_view>

bool MemoFinder::memoContains(const dbm_record& record, const std::string& keyword)
{
    const std::string_view memo(record.memo, strnlen(record.memo, sizeof record.memo));
    return memo.find(keyword) != std::string_view::npos;
}

int MemoFinder::findFrom(const std::vector<dbm_record>& records, int start, const std::string& keyword)
{
    if (start < 0)
        start = 0;
    for (size_t r = static_cast<size_t>(start); r < records.size(); ++r) {
        if (memoContains(records[r], keyword))
            return static_cast<int>(r);
    }
    return -1;
}

MemoFinder::Outcome MemoFinder::run(FindState& state, const std::vector<dbm_record>& records, bool next,
                                    const KeywordAsker& ask)
{
    Outcome out;
    std::string keyword = state.keyword;
    const int start = next ? state.pos : 0;

    if (!next || keyword.empty()) {
        out.asked = true;
        std::optional<std::string> answer = ask ? ask() : std::nullopt;
        if (!answer || answer->empty())
            return out;
        if (answer->size() > FindState::MaxKeywordBytes)
            return out;   // the dialog refuses such a keyword; nothing is searched with a cut one
        state.keyword = *answer;
        keyword = *answer;
    }

    if (start >= static_cast<int>(records.size()))
        return out;
    out.searched = true;
    const int found = findFrom(records, start, keyword);
    if (found < 0)
        return out;
    state.pos = found + 1;
    out.index = found;
    out.id = records[static_cast<size_t>(found)].id;
    return out;
}
