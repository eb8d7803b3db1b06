// A repository tree as nodes by id, and the changes the commands make to it.
#include "RepositoryTree.h"

#include <algorithm>

namespace {

// Lookups of an unknown id return references to these empty values, so callers never get a
// dangling reference.
const std::string kNoName;
const std::vector<RepositoryTree::Id> kNoChildren;

}  // namespace

RepositoryTree::RepositoryTree()
{
    // The root node is made here and again in assign; insert and remove use `at` on parents and
    // rely on it always being present.
    m_nodes.emplace(kRoot, Node{});
}

void RepositoryTree::addObserver(Observer* observer)
{
    // Null and an observer already listed are ignored, so each observer is told once per change.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void RepositoryTree::removeObserver(Observer* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

template <typename Tell>
void RepositoryTree::tell(Tell told)
{
    // An observer may remove itself while it is told.
    const std::vector<Observer*> observers = m_observers;
    for (Observer* observer : observers) {
        // The copy is walked, but an observer removed by an earlier call in this round is no
        // longer told.
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            told(*observer);
    }
}

const std::string& RepositoryTree::name(Id id) const
{
    const auto it = m_nodes.find(id);
    return it == m_nodes.end() ? kNoName : it->second.name;
}

RepositoryTree::Id RepositoryTree::parent(Id id) const
{
    const auto it = m_nodes.find(id);
    // An unknown id answers with the root, the same as a top-level repository.
    return it == m_nodes.end() ? kRoot : it->second.parent;
}

const std::vector<RepositoryTree::Id>& RepositoryTree::children(Id id) const
{
    const auto it = m_nodes.find(id);
    return it == m_nodes.end() ? kNoChildren : it->second.children;
}

void RepositoryTree::appendTo(Id id, std::vector<RepoNode>& out) const
{
    for (const Id childId : children(id)) {
        const Node& child = m_nodes.at(childId);
        RepoNode node{child.name, {}, child.kept};
        // Recurses depth first, so the returned nodes keep each level's child order.
        appendTo(childId, node.children);
        out.push_back(std::move(node));
    }
}

std::vector<RepoNode> RepositoryTree::repositories() const
{
    std::vector<RepoNode> out;
    appendTo(kRoot, out);
    return out;
}

RepositoryTree::Id RepositoryTree::insert(Id parent, RepoNode node)
{
    // Ids come from a counter that assign never resets, so an id is not reused after a reset.
    const Id id = m_nextId++;
    // The children are taken out before the node is moved into the map, then inserted under the
    // new id. Example: A with children B and C gets n, B gets n+1, and C gets the id after B's
    // descendants.
    std::vector<RepoNode> children = std::move(node.children);
    m_nodes.emplace(id, Node{std::move(node.name), std::move(node.kept), parent, {}});
    m_nodes.at(parent).children.push_back(id);
    for (RepoNode& child : children)
        insert(id, std::move(child));
    return id;
}

void RepositoryTree::assign(const std::vector<RepoNode>& repositories)
{
    m_nodes.clear();
    m_nodes.emplace(kRoot, Node{});
    for (const RepoNode& node : repositories)
        insert(kRoot, node);
    // Only treeReset is sent; the inserts made here send no repositoryAdded.
    tell([](Observer& o) { o.treeReset(); });
}

RepositoryTree::Id RepositoryTree::add(Id parent, const std::string& name)
{
    // A parent that is not in the tree puts the new repository at the top level.
    const Id id = insert(contains(parent) ? parent : kRoot, RepoNode{name, {}});
    tell([id](Observer& o) { o.repositoryAdded(id); });
    return id;
}

bool RepositoryTree::rename(Id id, const std::string& name)
{
    if (id == kRoot || !contains(id))
        return false;
    m_nodes.at(id).name = name;
    tell([id](Observer& o) { o.repositoryRenamed(id); });
    return true;
}

bool RepositoryTree::remove(Id id)
{
    if (id == kRoot || !contains(id))
        return false;
    // The node is moved out before erasing, so its parent and children stay readable for the
    // re-linking and the notice.
    Node gone = std::move(m_nodes.at(id));
    m_nodes.erase(id);
    std::vector<Id>& siblings = m_nodes.at(gone.parent).children;
    const auto at = std::find(siblings.begin(), siblings.end(), id);
    const auto index = static_cast<std::size_t>(at - siblings.begin());
    siblings.erase(at);
    // The removed node's children take its place among its siblings. Example: siblings [a, x, b]
    // with x holding [c, d] become [a, c, d, b], and index is 1.
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), gone.children.begin(), gone.children.end());
    for (const Id child : gone.children)
        m_nodes.at(child).parent = gone.parent;
    tell([&](Observer& o) { o.repositoryRemoved(id, gone.parent, index); });
    return true;
}
