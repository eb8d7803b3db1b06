// Filling the pages' repository trees and writing them to repository.xml.
#include "RepositoryTrees.h"

RepositoryTrees::Filled RepositoryTrees::setPage(int index, const std::string& name, const std::string& folder,
                                                 bool defaultDatabase, bool firstStart, bool listStores)
{
    Filled filled;
    std::vector<RepoNode> trees[2];
    const RepositoryKind kinds[2] = {RepositoryKind::Version, RepositoryKind::Baseline};
    const RepositoryXml::Status status = m_file.loadStatus();
    filled.invalidFile = status == RepositoryXml::Status::Invalid;
    for (int k = 0; k < 2; ++k) {
        if (firstStart || status != RepositoryXml::Status::Ok) {
            trees[k] = RepositoryXml::fromStores(folder, kinds[k], defaultDatabase);
            continue;
        }
        RepositoryXml::Tree tree = m_file.tree(name, kinds[k]);
        if (tree.status == RepositoryXml::Status::BadEntry)
            filled.badEntry = true;
        trees[k] = std::move(tree.repositories);
        RepositoryXml::addUncarriedStores(trees[k], folder, kinds[k]);
    }
    // A database added while the program runs has no arrangement of its own yet, and its
    // repositories must not stay out of sight.
    if (listStores && trees[0].empty() && trees[1].empty()) {
        for (int k = 0; k < 2; ++k)
            trees[k] = RepositoryXml::fromStores(folder, kinds[k], defaultDatabase);
    }
    if (m_pages.size() <= static_cast<std::size_t>(index))
        m_pages.resize(static_cast<std::size_t>(index) + 1);
    Page& page = m_pages[static_cast<std::size_t>(index)];
    page.name = name;
    for (int k = 0; k < 2; ++k) {
        page.trees[k] = std::make_shared<RepositoryTree>();
        page.trees[k]->assign(trees[k]);
    }
    return filled;
}

std::shared_ptr<RepositoryTree> RepositoryTrees::tree(int index, RepositoryKind kind) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_pages.size())
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)].trees[static_cast<int>(kind)];
}

RepositoryXml::Aside RepositoryTrees::gather(const std::vector<bool>& written,
                                             std::vector<RepositoryXmlDatabase>& databases) const
{
    std::vector<std::string> pages, writtenNames;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        const Page& page = m_pages[i];
        if (!page.trees[0])
            continue;
        pages.push_back(page.name);
        if (i < written.size() && written[i]) {
            databases.push_back({page.name, page.trees[0]->repositories(), page.trees[1]->repositories()});
            writtenNames.push_back(page.name);
        }
    }
    return m_file.aside(pages, writtenNames);
}

RepositoryXml::Status RepositoryTrees::toText(const std::vector<bool>& written, std::string& text) const
{
    std::vector<RepositoryXmlDatabase> databases;
    const RepositoryXml::Aside aside = gather(written, databases);
    return RepositoryXml::toText(databases, text, aside);
}

RepositoryXml::Status RepositoryTrees::write(const std::string& path, const std::vector<bool>& written,
                                             int* error) const
{
    if (error)
        *error = 0;
    if (const RepositoryXml::Status may = m_file.mayWrite(path); may != RepositoryXml::Status::Ok)
        return may;
    std::vector<RepositoryXmlDatabase> databases;
    const RepositoryXml::Aside aside = gather(written, databases);
    return RepositoryXml::write(path, databases, error, aside);
}
