// One repository of a repository tree with the repositories nested below it.
#pragma once
#include <string>
#include <vector>

struct RepoNode {
    std::string name;
    std::vector<RepoNode> children;

    bool operator==(const RepoNode&) const = default;
};
