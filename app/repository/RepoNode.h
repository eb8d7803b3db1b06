// One repository of a repository tree with the repositories nested below it.
#pragma once
#include "XmlNode.h"

#include <string>
#include <vector>

struct RepoNode {
    std::string name;
    std::vector<RepoNode> children;
    // What repository.xml held on this repository that the program does not read.
    XmlKept kept{};

    // The same repositories with the same nesting; what the file kept on them is not compared.
    bool operator==(const RepoNode& other) const { return name == other.name && children == other.children; }
};
