// Where Find and Find Next stand in the memos of one repository kind: the saved keyword and the next index.
#pragma once
#include "Repositories.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct FindState {
    // The keyword is kept in a 1024-byte field elsewhere in the program's history; longer
    // keywords are refused before they get here.
    static constexpr size_t MaxKeywordBytes = 1023;

    int32_t pos = 0;        // index among the report's records where the next search starts
    std::string keyword;    // the keyword of the last search; empty: none yet

    void clear() { *this = FindState{}; }
};

// One find state per repository kind: the Version and BaseLine tabs search independently.
class FindStates {
public:
    FindState& of(RepositoryKind kind) { return m_states[index(kind)]; }
    const FindState& of(RepositoryKind kind) const { return m_states[index(kind)]; }
    // A load of a repository of this kind starts its searches afresh.
    void clear(RepositoryKind kind) { of(kind).clear(); }
    void clearAll()
    {
        for (FindState& s : m_states)
            s.clear();
    }

private:
    static size_t index(RepositoryKind kind) { return kind == RepositoryKind::Baseline ? 1 : 0; }
    std::array<FindState, 2> m_states{};
};
