// The repository trees of every database page: filled from repository.xml or the store files, and written back to repository.xml with whatever the file held beside them.
#pragma once
#include "RepositoryTree.h"
#include "RepositoryXml.h"

#include <memory>
#include <string>
#include <vector>

// Pages are numbered as the databases are: page i shows database i. The views share the trees,
// so a tree outlives whichever of the two is destroyed first.
class RepositoryTrees {
public:
    // Reads the file, once at start, before the pages are filled. A file that cannot be read is
    // copied aside then (see RepositoryXml::load).
    RepositoryXml::Status load(const std::string& path) { return m_file.load(path); }
    // The text the user is told when the file could not be read (RepositoryXml::invalidText).
    std::string invalidFileText() const { return m_file.invalidText(); }

    // What filling a page found that the user is told of.
    struct Filled {
        bool invalidFile = false;   // the file could not be read: the stores were listed
        bool badEntry = false;      // part of a tree could not be read
    };
    // Makes (or makes again) the trees of page `index`. At the first start, and when the file is
    // missing or cannot be read, they list the store files, so that no repository disappears;
    // else they are the file's trees and the stores it cannot name. A page added while the
    // program runs (`listStores`) lists its stores when the file holds nothing of its database.
    Filled setPage(int index, const std::string& name, const std::string& folder, bool defaultDatabase,
                   bool firstStart, bool listStores);
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    // Null for a page that was never set.
    std::shared_ptr<RepositoryTree> tree(int index, RepositoryKind kind) const;

    // The document of the pages that `written` marks (the default database and every shown
    // one), followed by what the file held that none of them holds.
    RepositoryXml::Status toText(const std::vector<bool>& written, std::string& text) const;
    // Writes the document over `path`; NotKept, with nothing written, when `path` is the file
    // loaded and it could neither be read nor kept aside.
    RepositoryXml::Status write(const std::string& path, const std::vector<bool>& written, int* error = nullptr) const;

private:
    struct Page {
        std::string name;
        std::shared_ptr<RepositoryTree> trees[2];
    };
    RepositoryXml::Aside gather(const std::vector<bool>& written, std::vector<RepositoryXmlDatabase>& databases) const;

    RepositoryXml m_file;
    std::vector<Page> m_pages;
};
