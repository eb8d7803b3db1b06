// Writer and reader of conf/repository.xml.
#include "RepositoryXml.h"

#include "BaselineFiles.h"
#include "debug_print.h"
#include "durable_file.h"
#include "set_aside.h"
#include "utf8_cut.h"
#include "XmlWriter.h"
#include "xcfg.h"

#include <algorithm>
#include <ctime>
#include <set>
#include <string_view>

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char* kDatabase = "database";
constexpr const char* kRepository = "repository";
constexpr const char* kLineEnd = "\r\n";
// The layout the file has always had: no indentation, CR LF, a blank before each start tag's
// closing bracket, and a value that cannot be carried refused rather than changed.
constexpr XmlLayout kLayout{"", kLineEnd, " >", false, XmlEscaping{true, false}};

// A repository as the element that carries it: the attributes the program writes, then the kept
// ones; its child repositories, then the kept content.
XmlNode elementOf(const RepoNode& node, std::vector<XmlAttribute> attributes)
{
    XmlNode element;
    element.name = kRepository;
    element.attributes = std::move(attributes);
    element.attributes.insert(element.attributes.end(), node.kept.attributes.begin(), node.kept.attributes.end());
    for (const RepoNode& child : node.children)
        element.children.push_back(elementOf(child, {{"name", child.name}}));
    element.children.insert(element.children.end(), node.kept.content.begin(), node.kept.content.end());
    return element;
}

void collectNames(const std::vector<RepoNode>& nodes, std::set<std::string>& names)
{
    for (const RepoNode& node : nodes) {
        names.insert(node.name);
        collectNames(node.children, names);
    }
}

struct MergedDatabase {
    std::string name;
    std::vector<RepoNode> trees[2];
};

// Databases that share a (cut) name become one: reading the file gives each of them every
// element of that name anyway.
std::vector<MergedDatabase> mergeByName(const std::vector<RepositoryXmlDatabase>& databases)
{
    std::vector<MergedDatabase> merged;
    for (const RepositoryXmlDatabase& db : databases) {
        const std::string key = utf8_cut(db.name, XCFG_MAX_TEXT);
        auto it = std::find_if(merged.begin(), merged.end(), [&](const MergedDatabase& m) {
            return utf8_cut(m.name, XCFG_MAX_TEXT) == key;
        });
        if (it == merged.end()) {
            merged.push_back({db.name, {db.version, db.baseline}});
            continue;
        }
        const std::vector<RepoNode>* own[2] = {&db.version, &db.baseline};
        for (int k = 0; k < 2; ++k) {
            std::set<std::string> present;
            collectNames(it->trees[k], present);
            for (const RepoNode& node : *own[k]) {
                if (present.insert(node.name).second)
                    it->trees[k].push_back(node);
            }
        }
    }
    return merged;
}

bool isRepositoryElement(const XmlNode& node)
{
    return node.kind == XmlNode::Kind::Element && node.name == kRepository;
}

// The value of an attribute, or null when the element has none of that name.
const std::string* attributeValue(const XmlNode& element, const char* name)
{
    for (const XmlAttribute& attribute : element.attributes) {
        if (attribute.name == name)
            return &attribute.value;
    }
    return nullptr;
}

// The attributes the program does not read, in their order.
std::vector<XmlAttribute> otherAttributes(const XmlNode& element, std::initializer_list<const char*> known)
{
    std::vector<XmlAttribute> others;
    for (const XmlAttribute& attribute : element.attributes) {
        if (std::none_of(known.begin(), known.end(), [&](const char* k) { return attribute.name == k; }))
            others.push_back(attribute);
    }
    return others;
}

// A flag is a decimal number of at most 2147483647, as the file's readers have always taken it.
bool readFlag(const std::string* value, int& flag)
{
    static constexpr std::string_view kMax = "2147483647";
    if (!value || value->empty() || value->size() > kMax.size() ||
        !std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        (value->size() == kMax.size() && *value > kMax))
        return false;
    flag = std::stoi(*value);
    return true;
}

// Reads the nested repositories of `element` into `node`, and keeps the rest of its content
// there. False when one lacked its name or nested too deep: that one and everything after it
// are then only kept, while the outer levels go on.
bool readChildren(const XmlNode& element, RepoNode& node, int depth)
{
    bool ok = true;
    for (const XmlNode& child : element.children) {
        if (ok && isRepositoryElement(child)) {
            const std::string* name = attributeValue(child, "name");
            if (depth < RepositoryXml::kMaxDepth && name && !name->empty()) {
                RepoNode repository{*name, {}};
                repository.kept.attributes = otherAttributes(child, {"name"});
                if (!readChildren(child, repository, depth + 1))
                    ok = false;
                node.children.push_back(std::move(repository));
                continue;
            }
            ok = false;
        }
        XmlNode::addTo(node.kept.content, child);
    }
    return ok;
}

// The nodes the document can carry: one it cannot is replaced by its children, in its place.
std::vector<RepoNode> carriedNodes(const std::vector<RepoNode>& nodes)
{
    std::vector<RepoNode> out;
    for (const RepoNode& node : nodes) {
        std::vector<RepoNode> children = carriedNodes(node.children);
        if (RepositoryXml::canCarry(node.name)) {
            out.push_back(RepoNode{node.name, std::move(children), node.kept});
        } else {
            for (RepoNode& child : children)
                out.push_back(std::move(child));
        }
    }
    return out;
}

}  // namespace

bool RepositoryXml::canCarry(const std::string& name)
{
    std::string scratch;
    return xml_append_escaped(scratch, name, kLayout.escaping);
}

void RepositoryXml::addUncarriedStores(std::vector<RepoNode>& tree, const std::string& dbFolder, RepositoryKind kind)
{
    std::set<std::string> held;
    collectNames(tree, held);
    const std::string folder = kind == RepositoryKind::Version ? dbFolder : baseline_folder(dbFolder);
    for (const std::string& name : list_repositories(folder)) {
        if (!canCarry(name) && held.insert(name).second)
            tree.push_back(RepoNode{name, {}});
    }
}

RepositoryXml::Status RepositoryXml::toText(const std::vector<RepositoryXmlDatabase>& given, std::string& text,
                                            const Aside& aside)
{
    std::vector<RepositoryXmlDatabase> databases = given;
    for (RepositoryXmlDatabase& db : databases) {
        db.version = carriedNodes(db.version);
        db.baseline = carriedNodes(db.baseline);
    }
    const std::vector<MergedDatabase> merged = mergeByName(databases);
    std::string out = kDeclaration;
    out += kLineEnd;
    XmlWriter writer(out, kLayout);
    if (aside.rootAttributes.empty())
        out += "<database>";
    else if (!writer.startTag(kDatabase, aside.rootAttributes))
        return Status::BadName;
    out += kLineEnd;
    for (int kind = 0; kind < 2; ++kind) {
        for (const MergedDatabase& db : merged) {
            for (const RepoNode& top : db.trees[kind]) {
                const XmlNode element =
                    elementOf(top, {{"database_name", db.name}, {"name", top.name}, {"flag", std::to_string(kind)}});
                if (!writer.content(element))
                    return Status::BadName;
            }
        }
    }
    for (const XmlNode& content : aside.content) {
        if (!writer.content(content))
            return Status::BadName;
    }
    out += "</database>";
    text = std::move(out);
    return Status::Ok;
}

RepositoryXml::Status RepositoryXml::write(const std::string& path,
                                           const std::vector<RepositoryXmlDatabase>& databases, int* error,
                                           const Aside& aside)
{
    if (error)
        *error = 0;
    std::string text;
    const Status status = toText(databases, text, aside);
    if (status != Status::Ok)
        return status;

    const int err = replace_file_bytes(path, text);
    if (err != 0) {
        if (error)
            *error = err;
        return Status::WriteFailed;
    }
    return Status::Ok;
}

void RepositoryXml::removeStaleWorkFiles(const std::string& path)
{
    remove_stale_work_files(path, std::time(nullptr));
}

RepositoryXml::Status RepositoryXml::load(const std::string& path)
{
    // A write cut short by a kill leaves its work file behind.
    removeStaleWorkFiles(path);
    m_entries.clear();
    m_rootAttributes.clear();
    m_path = path;
    m_keptAs.clear();
    m_notKept.clear();
    XmlNode root;
    switch (XmlNode::readFile(path, root, kMaxDocumentDepth)) {
    case XmlNode::ReadStatus::Missing: m_status = Status::Missing; return m_status;
    case XmlNode::ReadStatus::Invalid: keepUnreadable(path); return m_status;
    case XmlNode::ReadStatus::Ok: break;
    }
    if (root.name != kDatabase) {
        keepUnreadable(path);
        return m_status;
    }
    m_rootAttributes = std::move(root.attributes);
    for (XmlNode& content : root.children) {
        Entry entry;
        if (isRepositoryElement(content)) {
            entry.isRepository = true;
            if (const std::string* database = attributeValue(content, "database_name")) {
                entry.hasDatabase = true;
                entry.database = *database;
            }
            entry.flagOk = readFlag(attributeValue(content, "flag"), entry.flag);
            const std::string* name = attributeValue(content, "name");
            if (name && !name->empty()) {
                entry.hasName = true;
                entry.node.name = *name;
                entry.node.kept.attributes = otherAttributes(content, {"database_name", "name", "flag"});
                entry.nestedError = !readChildren(content, entry.node, 1);
            }
        }
        entry.content = std::move(content);
        m_entries.push_back(std::move(entry));
    }
    markTaken();
    m_status = Status::Ok;
    return m_status;
}

void RepositoryXml::keepUnreadable(const std::string& path)
{
    m_status = Status::Invalid;
    // The trees are written over the file from the first change on, and the user's arrangement
    // is in it: its bytes are kept before anything else happens.
    const SetAside kept = copy_aside(path);
    if (kept) {
        m_keptAs = kept.name;
        return;
    }
    m_notKept = kept.text();
    debug_print("cannot keep the unreadable %s aside: %s\n", path.c_str(), m_notKept.c_str());
}

std::string RepositoryXml::invalidText() const
{
    std::string text = kInvalidConfigText;
    if (!m_keptAs.empty())
        text += "\nThe unreadable file is kept as " + m_keptAs + ".";
    else if (!m_notKept.empty())
        text += "\nThe unreadable file could not be kept aside (" + m_notKept +
                "), so it is left as it is and the repository trees are not saved over it.";
    return text;
}

void RepositoryXml::markTaken()
{
    // The same steps as tree() takes for every database and kind at once: an entry without a
    // database stops every tree, one without a number as its flag the trees of its database,
    // one without a name the tree of its database and kind.
    bool allStopped = false;
    std::set<std::pair<std::string, int>> stopped;
    for (Entry& entry : m_entries) {
        if (!entry.isRepository || allStopped)
            continue;
        if (!entry.hasDatabase) {
            allStopped = true;
            continue;
        }
        const std::string key = utf8_cut(entry.database, XCFG_MAX_TEXT);
        if (!entry.flagOk) {
            stopped.insert({key, 0});
            stopped.insert({key, 1});
            continue;
        }
        if ((entry.flag != 0 && entry.flag != 1) || stopped.count({key, entry.flag}))
            continue;
        if (!entry.hasName) {
            stopped.insert({key, entry.flag});
            continue;
        }
        entry.taken = true;
    }
}

RepositoryXml::Tree RepositoryXml::tree(const std::string& databaseName, RepositoryKind kind) const
{
    Tree result;
    if (m_status != Status::Ok) {
        result.status = m_status;
        return result;
    }
    const std::string wanted = utf8_cut(databaseName, XCFG_MAX_TEXT);
    for (const Entry& entry : m_entries) {
        if (!entry.isRepository)
            continue;
        if (!entry.hasDatabase) {
            result.status = Status::BadEntry;
            break;
        }
        if (utf8_cut(entry.database, XCFG_MAX_TEXT) != wanted)
            continue;
        if (!entry.flagOk) {
            result.status = Status::BadEntry;
            break;
        }
        if (entry.flag != static_cast<int>(kind))
            continue;
        if (!entry.hasName) {
            result.status = Status::BadEntry;
            break;
        }
        result.repositories.push_back(entry.node);
        if (entry.nestedError)
            result.status = Status::BadEntry;
    }
    return result;
}

std::vector<std::string> RepositoryXml::databaseNames() const
{
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (const Entry& entry : m_entries) {
        if (entry.isRepository && entry.hasDatabase && seen.insert(entry.database).second)
            names.push_back(entry.database);
    }
    return names;
}

RepositoryXml::Aside RepositoryXml::aside(const std::vector<std::string>& pages,
                                          const std::vector<std::string>& written) const
{
    std::set<std::string> pageKeys, writtenKeys;
    for (const std::string& name : pages)
        pageKeys.insert(utf8_cut(name, XCFG_MAX_TEXT));
    for (const std::string& name : written)
        writtenKeys.insert(utf8_cut(name, XCFG_MAX_TEXT));
    Aside result;
    result.rootAttributes = m_rootAttributes;
    for (const Entry& entry : m_entries) {
        bool keep = true;
        if (entry.isRepository && entry.hasDatabase) {
            const std::string key = utf8_cut(entry.database, XCFG_MAX_TEXT);
            // A page holds what was taken into its tree; what it did not take stays beside it.
            if (pageKeys.count(key))
                keep = !entry.taken && writtenKeys.count(key);
        }
        if (keep)
            XmlNode::addTo(result.content, entry.content);
    }
    return result;
}

std::vector<RepoNode> RepositoryXml::fromStores(const std::string& dbFolder, RepositoryKind kind,
                                                bool defaultDatabase)
{
    const std::string folder = kind == RepositoryKind::Version ? dbFolder : baseline_folder(dbFolder);
    std::vector<RepoNode> nodes;
    if (defaultDatabase)
        nodes.push_back(RepoNode{"default", {}});
    for (const std::string& name : list_repositories(folder)) {
        if (defaultDatabase && name == "default")
            continue;
        nodes.push_back(RepoNode{name, {}});
    }
    return nodes;
}
