// One repository tree of a database page, its Version or its BaseLine tree: the data a tree view shows and every command changes.
#pragma once
#include "RepoNode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Every repository has an id that stays its own while it is in the tree; the root, which is no
// repository, is kRoot. Each change tells the observers (the views) after it is made.
class RepositoryTree {
public:
    using Id = std::uint32_t;
    static constexpr Id kRoot = 0;

    class Observer {
    public:
        // Everything below the root was replaced.
        virtual void treeReset() = 0;
        // `id` was added as the last child of its parent.
        virtual void repositoryAdded(Id id) = 0;
        virtual void repositoryRenamed(Id id) = 0;
        // `id` is gone; its children, in their order, stand in its place below `parent` from
        // position `index` on.
        virtual void repositoryRemoved(Id id, Id parent, std::size_t index) = 0;

    protected:
        ~Observer() = default;
    };

    RepositoryTree();
    // An observer is told of every change until it is removed.
    void addObserver(Observer* observer);
    void removeObserver(Observer* observer);

    bool contains(Id id) const { return m_nodes.count(id) != 0; }
    // The repository's name; empty for the root and for an id the tree does not hold.
    const std::string& name(Id id) const;
    // The parent of a repository (kRoot for a top-level one, and for an id the tree does not hold).
    Id parent(Id id) const;
    // The child repositories in tree order; none for an id the tree does not hold.
    const std::vector<Id>& children(Id id) const;
    // The repositories below the root in tree order, with what repository.xml held on each.
    std::vector<RepoNode> repositories() const;

    // Replaces every repository by the given trees; ids given before are no longer held.
    void assign(const std::vector<RepoNode>& repositories);
    // Adds a repository as the last child of `parent` (the root when the tree does not hold
    // it); returns its id.
    Id add(Id parent, const std::string& name);
    // False for the root and for an id the tree does not hold.
    bool rename(Id id, const std::string& name);
    // Removes a repository. Its child repositories take its place below its parent, since their
    // stores stay on disk. False for the root and for an id the tree does not hold.
    bool remove(Id id);

private:
    struct Node {
        std::string name;
        XmlKept kept;
        Id parent = kRoot;
        std::vector<Id> children;
    };
    Id insert(Id parent, RepoNode node);
    void appendTo(Id id, std::vector<RepoNode>& out) const;
    template <typename Tell>
    void tell(Tell told);

    std::unordered_map<Id, Node> m_nodes;
    Id m_nextId = kRoot + 1;
    std::vector<Observer*> m_observers;
};
