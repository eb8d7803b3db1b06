// Writer and reader of conf/repository.xml.
#include "RepositoryXml.h"

#include "BaselineFiles.h"
#include "debug_print.h"
#include "durable_file.h"
#include "xcfg.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char* kLineEnd = "\r\n";

// Longest prefix of s of at most max bytes that ends on a UTF-8 character boundary; the reader
// keeps names cut this way.
std::string cutUtf8(const std::string& s, std::size_t max)
{
    if (s.size() <= max)
        return s;
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

// Decodes one UTF-8 character at s[i]; false for any byte sequence that is not a character an
// XML document may hold.
bool nextXmlChar(const std::string& s, std::size_t& i, unsigned& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (b0 < 0x80) {
        cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        cp = b0 & 0x1F;
        extra = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        cp = b0 & 0x0F;
        extra = 2;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        cp = b0 & 0x07;
        extra = 3;
    } else {
        return false;
    }
    if (i + static_cast<std::size_t>(extra) >= s.size() && extra > 0)
        return false;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr unsigned kMinForLength[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ||
        cp == 0xFFFE || cp == 0xFFFF)
        return false;
    i += static_cast<std::size_t>(extra) + 1;
    return true;
}

// Appends a name as an attribute value. Tab, line feed and carriage return become character
// references because a parser turns them into blanks otherwise; other control characters and
// broken UTF-8 cannot be carried at all.
bool appendEscaped(std::string& out, const std::string& name)
{
    std::size_t i = 0;
    while (i < name.size()) {
        const std::size_t start = i;
        unsigned cp = 0;
        if (!nextXmlChar(name, i, cp))
            return false;
        switch (cp) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            if (cp < 0x20)
                return false;
            out.append(name, start, i - start);
        }
    }
    return true;
}

bool appendChildren(std::string& out, const std::vector<RepoNode>& children)
{
    for (const RepoNode& child : children) {
        out += "<repository name=\"";
        if (!appendEscaped(out, child.name))
            return false;
        out += "\" >";
        out += kLineEnd;
        if (!appendChildren(out, child.children))
            return false;
        out += "</repository>";
        out += kLineEnd;
    }
    return true;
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
        const std::string key = cutUtf8(db.name, XCFG_MAX_TEXT);
        auto it = std::find_if(merged.begin(), merged.end(), [&](const MergedDatabase& m) {
            return cutUtf8(m.name, XCFG_MAX_TEXT) == key;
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

int writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Reads the nested elements of `element` into `node`; false when one lacked its name (its later
// siblings are then not read, as the outer levels go on).
bool readChildren(const xcfg_node* element, RepoNode& node, int depth)
{
    const xcfg_node* first = element->child.get();
    if (!first)
        return true;
    if (depth >= RepositoryXml::kMaxDepth)
        return false;
    bool ok = true;
    for (const xcfg_node* child = first; child; child = child->next.get()) {
        if (std::strcmp(child->name, first->name) != 0)
            continue;
        char name[XCFG_MAX_TEXT + 1];
        if (xcfg_get_string(child, "name", name, sizeof name) != 0 || name[0] == '\0')
            return false;
        node.children.push_back(RepoNode{name, {}});
        if (!readChildren(child, node.children.back(), depth + 1))
            ok = false;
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
            out.push_back(RepoNode{node.name, std::move(children)});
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
    return appendEscaped(scratch, name);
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

RepositoryXml::Status RepositoryXml::toText(const std::vector<RepositoryXmlDatabase>& given, std::string& text)
{
    std::vector<RepositoryXmlDatabase> databases = given;
    for (RepositoryXmlDatabase& db : databases) {
        db.version = carriedNodes(db.version);
        db.baseline = carriedNodes(db.baseline);
    }
    const std::vector<MergedDatabase> merged = mergeByName(databases);
    std::string out = kDeclaration;
    out += kLineEnd;
    out += "<database>";
    out += kLineEnd;
    for (int kind = 0; kind < 2; ++kind) {
        for (const MergedDatabase& db : merged) {
            for (const RepoNode& top : db.trees[kind]) {
                out += "<repository database_name=\"";
                if (!appendEscaped(out, db.name))
                    return Status::BadName;
                out += "\" name=\"";
                if (!appendEscaped(out, top.name))
                    return Status::BadName;
                out += "\" flag=\"";
                out += std::to_string(kind);
                out += "\" >";
                out += kLineEnd;
                if (!appendChildren(out, top.children))
                    return Status::BadName;
                out += "</repository>";
                out += kLineEnd;
            }
        }
    }
    out += "</database>";
    text = std::move(out);
    return Status::Ok;
}

RepositoryXml::Status RepositoryXml::write(const std::string& path,
                                           const std::vector<RepositoryXmlDatabase>& databases, int* error)
{
    if (error)
        *error = 0;
    std::string text;
    const Status status = toText(databases, text);
    if (status != Status::Ok)
        return status;

    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    int err = 0;
    if (fd < 0) {
        err = errno;
    } else {
        ::fchmod(fd, 0644);
        err = writeAll(fd, text);
        if (err == 0 && ::fsync(fd) != 0)
            err = errno;
        if (::close(fd) != 0 && err == 0)
            err = errno;
        if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
            err = errno;
        if (err != 0) {
            ::unlink(temp.c_str());
        } else {
            // The rename itself is made durable by syncing the folder that holds the file.
            sync_folder(folder_of(path));
        }
    }
    if (err != 0) {
        if (error)
            *error = err;
        return Status::WriteFailed;
    }
    return Status::Ok;
}

void RepositoryXml::removeStaleWorkFiles(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Only the names write() makes: the file's name, a dot and six letters or digits.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            stale.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    for (const std::string& file : stale) {
        struct stat st;
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(file.c_str()) != 0)
            debug_print("remove stale %s error, errno is %d\n", file.c_str(), errno);
    }
}

RepositoryXml::Status RepositoryXml::load(const std::string& path)
{
    // A write cut short by a kill leaves its work file behind; nothing writes one while the
    // program starts, so every such file is stale now.
    removeStaleWorkFiles(path);
    m_entries.clear();
    xcfg_doc doc;
    const int rc = xcfg_load(&doc, path.c_str());
    if (rc == ENOENT) {
        m_status = Status::Missing;
        return m_status;
    }
    if (rc != 0 || xcfg_check_root(&doc, "database") != 0) {
        xcfg_free(&doc);
        m_status = Status::Invalid;
        return m_status;
    }
    xcfg_node* first = nullptr;
    if (xcfg_find_child(&first, doc.root->child.get(), 0, {"repository"}) == 0) {
        for (const xcfg_node* element = first; element; element = element->next.get()) {
            if (std::strcmp(element->name, first->name) != 0)
                continue;
            Entry entry;
            char value[XCFG_MAX_TEXT + 1];
            if (xcfg_get_string(element, "database_name", value, sizeof value) == 0) {
                entry.hasDatabase = true;
                entry.database = value;
            }
            entry.flagResult = xcfg_get_int(element, "flag", &entry.flag);
            if (xcfg_get_string(element, "name", value, sizeof value) == 0 && value[0] != '\0') {
                entry.hasName = true;
                entry.node.name = value;
                entry.nestedError = !readChildren(element, entry.node, 1);
            }
            m_entries.push_back(std::move(entry));
        }
    }
    xcfg_free(&doc);
    m_status = Status::Ok;
    return m_status;
}

RepositoryXml::Tree RepositoryXml::tree(const std::string& databaseName, RepositoryKind kind) const
{
    Tree result;
    if (m_status != Status::Ok) {
        result.status = m_status;
        return result;
    }
    const std::string wanted = cutUtf8(databaseName, XCFG_MAX_TEXT);
    for (const Entry& entry : m_entries) {
        if (!entry.hasDatabase) {
            result.status = Status::BadEntry;
            break;
        }
        if (entry.database != wanted)
            continue;
        if (entry.flagResult != 0) {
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
