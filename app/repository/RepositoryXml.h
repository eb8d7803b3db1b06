// conf/repository.xml: the nesting and order of the repository trees, kept across runs.
#pragma once
#include "RepoNode.h"
#include "Repositories.h"
#include "XmlNode.h"

#include <string>
#include <vector>

// One database as it is written: its name and the top-level repositories of its two trees.
struct RepositoryXmlDatabase {
    std::string name;
    std::vector<RepoNode> version;
    std::vector<RepoNode> baseline;
};

class RepositoryXml {
public:
    enum class Status {
        Ok,
        Missing,       // no file: the trees are listed from the store files, without a message
        Invalid,       // unreadable, not well formed, or the root is not <database>
        BadEntry,      // an element lacks an attribute; the items read before it stay
        BadName,       // a name that an XML document cannot carry; nothing was written
        WriteFailed,   // the file could not be written; the previous file is unchanged
        NotKept,       // the unreadable file could not be copied aside, so it is not written over
    };

    // The texts of the "ERROR!" boxes for Invalid and BadEntry.
    static constexpr const char* kInvalidConfigText = "invalid config file!";
    static constexpr const char* kInvalidProjectText = "invalid project file!";
    // Repositories nested deeper than this are not read (they would only come from a damaged
    // file); they are kept as they are.
    static constexpr int kMaxDepth = 256;
    // A file whose elements nest deeper than this is not read at all.
    static constexpr int kMaxDocumentDepth = 10000;

    // What a file held that no tree written takes: the attributes of <database>, and the
    // elements, texts and comments below it that are not repositories of a tree, or that the
    // reader did not take into one (after an entry it could not read, or of a database that has
    // no page). Written after the trees, in the order read, so that nothing is lost.
    struct Aside {
        std::vector<XmlAttribute> rootAttributes;
        std::vector<XmlNode> content;
    };

    // The whole document: every Version tree, then every BaseLine tree, each in the order of
    // `databases` (the caller passes the default database and every shown one), without the
    // repositories whose names it cannot carry (see canCarry), then `aside`. Databases that
    // share a name are written as one: the first one's tree, then the top-level repositories of
    // the others that it does not hold yet, so that reading the file back gives every such page
    // the same tree instead of doubling it at each run. Each repository's kept attributes follow
    // the ones the program writes, its kept content follows its child repositories. Returns Ok
    // or BadName.
    static Status toText(const std::vector<RepositoryXmlDatabase>& databases, std::string& text,
                         const Aside& aside = {});
    // Writes the document through a synced work file renamed over `path` (replace_file_bytes of
    // durable_file.h: the file keeps its permission bits, and a symbolic link keeps pointing at
    // the file that gets the document). Returns Ok, BadName or WriteFailed (then *error holds the
    // errno value).
    static Status write(const std::string& path, const std::vector<RepositoryXmlDatabase>& databases,
                        int* error = nullptr, const Aside& aside = {});

    // Removes the work files that a write cut short left beside `path` (remove_stale_work_files of
    // durable_file.h); no other file.
    static void removeStaleWorkFiles(const std::string& path);
    // Reads `path`, after removing stale work files beside it: Ok, Missing or Invalid. A failed
    // load leaves no trees. A file that is there but Invalid is copied aside at once, byte for
    // byte, as "<path>.bad-<YYYYMMDD-HHMMSS>" (see set_aside.h), before anything can write over
    // it; a copy of the same bytes that an earlier start kept is named instead of making another.
    Status load(const std::string& path);
    Status loadStatus() const { return m_status; }
    // Where the load kept the unreadable file; empty when it kept none.
    const std::string& keptAs() const { return m_keptAs; }
    // Why the unreadable file could not be kept aside ("<file>: <reason>"); empty when it was, or
    // when the file was readable. Writing the file is then refused (NotKept), so that the only
    // copy of what it held is not lost.
    const std::string& notKeptReason() const { return m_notKept; }
    // Ok, or NotKept when `path` is the file loaded and must not be written over.
    Status mayWrite(const std::string& path) const
    {
        return m_notKept.empty() || path != m_path ? Status::Ok : Status::NotKept;
    }
    // The text of the "ERROR!" box for an Invalid file: kInvalidConfigText, then a line naming
    // where the unreadable file is kept, or saying that it could not be kept and stays as it is.
    std::string invalidText() const;

    struct Tree {
        // Ok; BadEntry when part of the tree could not be read; the load's status when it failed.
        Status status = Status::Ok;
        std::vector<RepoNode> repositories;
    };
    // The top-level repositories that the loaded file holds for a database and kind. The
    // database name is compared cut to 128 bytes, as the file's readers always have, so a long
    // database name still finds them.
    Tree tree(const std::string& databaseName, RepositoryKind kind) const;
    // The database names the top-level repositories carry, in the order they first appear.
    std::vector<std::string> databaseNames() const;
    // What the loaded file holds besides the trees of the databases `written`; `pages` names
    // every database that has a page, written or not. The trees of a page that is not written
    // (a database removed from the list) are left out.
    Aside aside(const std::vector<std::string>& pages, const std::vector<std::string>& written) const;

    // The tree listed from the store files of a database folder: for the default database
    // "default" first, then every other store in name order.
    static std::vector<RepoNode> fromStores(const std::string& dbFolder, RepositoryKind kind,
                                            bool defaultDatabase);

    // Whether the document can carry a repository name: valid UTF-8 without control characters
    // other than tab and line ends. Store files copied from another system may carry other
    // bytes; such a repository is left out of the document (its child repositories take its
    // place) and is listed again from its store files when the trees are read back.
    static bool canCarry(const std::string& name);
    // Appends to `tree` the stores of the folder whose names the document cannot carry and that
    // the tree does not hold yet, in name order.
    static void addUncarriedStores(std::vector<RepoNode>& tree, const std::string& dbFolder, RepositoryKind kind);

private:
    // A piece of content below <database> as it was read.
    struct Entry {
        XmlNode content;              // as it was, for writing it back when no tree takes it
        bool isRepository = false;    // an element named repository; the rest is only kept
        bool hasDatabase = false;
        std::string database;
        bool flagOk = false;          // a decimal number
        int flag = 0;
        bool hasName = false;
        RepoNode node;
        bool nestedError = false;     // a nested element lacked its name, or nested too deep
        bool taken = false;           // read into the tree of its database and kind
    };
    void markTaken();
    // Marks the load Invalid and keeps the file's bytes aside (m_keptAs), or says why not (m_notKept).
    void keepUnreadable(const std::string& path);

    std::vector<Entry> m_entries;
    std::vector<XmlAttribute> m_rootAttributes;
    Status m_status = Status::Missing;
    std::string m_path;
    std::string m_keptAs;
    std::string m_notKept;
};
