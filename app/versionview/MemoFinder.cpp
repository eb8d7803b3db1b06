// The memo search shared by Find and Find Next.
#include "MemoFinder.h"

bool MemoFinder::memoContains(std::string_view memo, const std::string& keyword)
{
    return memo.find(keyword) != std::string_view::npos;
}

int MemoFinder::findFrom(std::size_t count, const MemoScan& memos, int start, const std::string& keyword)
{
    // A negative start is treated as the first record.
    if (start < 0)
        start = 0;
    // A start at or past the end, or no scanner, gives -1 without calling the scan at all.
    if (static_cast<std::size_t>(start) >= count || !memos)
        return -1;
    int found = -1;
    memos(static_cast<std::size_t>(start), [&](std::size_t index, std::string_view memo) {
        // The scanner may hand over more memos than `count`; the visit stops there. With count 3,
        // the memo at index 3 ends the scan unread.
        if (index >= count)
            return false;
        if (!memoContains(memo, keyword))
            return true;
        found = static_cast<int>(index);
        return false;
    });
    return found;
}

MemoFinder::Outcome MemoFinder::run(FindState& state, const std::vector<dbm_entry>& records, const MemoScan& memos,
                                    bool next, const KeywordAsker& ask)
{
    Outcome out;
    std::string keyword = state.keyword;
    // Find ignores the saved position and always starts at record 0.
    const int start = next ? state.pos : 0;

    if (!next || keyword.empty()) {
        out.asked = true;
        std::optional<std::string> answer = ask ? ask() : std::nullopt;
        // A missing asker, a cancel or an empty answer returns with `asked` set, `searched` false,
        // and the state untouched.
        if (!answer || answer->empty())
            return out;
        if (answer->size() > FindState::MaxKeywordBytes)
            return out;   // the dialog refuses such a keyword; nothing is searched with a cut one
        // The keyword is saved before the range check below, so a confirmed keyword is kept even
        // when the start lies past the end.
        state.keyword = *answer;
        keyword = *answer;
    }

    if (start >= static_cast<int>(records.size()))
        return out;
    out.searched = true;
    const int found = findFrom(records.size(), memos, start, keyword);
    if (found < 0)
        return out;
    // With a match at index 2, pos becomes 3, so Find Next resumes just after it.
    state.pos = found + 1;
    out.index = found;
    out.id = records[static_cast<size_t>(found)].id;
    return out;
}
