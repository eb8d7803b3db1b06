// One repository of a repository tree with the repositories nested below it.
#pragma once
#include "XmlNode.h"

#include <cstddef>
#include <string>
#include <vector>

struct RepoNode {
    std::string name;
    std::vector<RepoNode> children;
    // What repository.xml held on this repository that the program does not read.
    XmlKept kept{};

    // The same repositories with the same nesting; what the file kept on them is not compared.
    bool operator==(const RepoNode& other) const { return name == other.name && children == other.children; }
    // The same, and the same kept on each of them.
    static bool sameWithKept(const std::vector<RepoNode>& a, const std::vector<RepoNode>& b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].name != b[i].name || !(a[i].kept == b[i].kept) || !sameWithKept(a[i].children, b[i].children))
                return false;
        }
        return true;
    }
};
