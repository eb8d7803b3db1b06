// The file-backed registry: one text file per root, every change an atomic replace under a lock.
//
// Each root lives in its own file (HKEY_CLASSES_ROOT.txt, HKEY_CURRENT_USER.txt,
// HKEY_LOCAL_MACHINE.txt) in the registry folder, for example:
//
//   TESSALY-REGISTRY 1
//
//   [Software\\Tessaly]
//   ""=s:the default value
//   "Count"=d:3
//
// The first line names the format. Every key has a section headed by its full path (a single
// backslash between key names, escaped like any other backslash); its values follow in the order
// they were first set, as `"name"=s:text` or `"name"=d:decimal`. In paths, names and texts a
// backslash is written "\\" and every control byte, DEL, '"', '=', '[' and ']' as "\xHH", so any
// byte survives and every record stays on one line; other bytes (UTF-8 included) stay as they
// are. Reading is strict: anything this writer would not produce marks the file as corrupt, and
// a corrupt file is reported and never rewritten.
#include "Registry.h"

#include "durable_file.h"
#include "regular_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::string_view kHeader = "TESSALY-REGISTRY 1\n";

struct Key {
    std::string name;
    std::vector<std::pair<std::string, RegValue>> values;   // in the order first set
    std::map<std::string, std::unique_ptr<Key>> children;  // by folded name
};

std::string fold(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Splits "a\b\c" into its key names; false for an empty path or an empty key name.
bool splitPath(std::string_view path, std::vector<std::string>& parts)
{
    parts.clear();
    if (path.empty())
        return false;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('\\', start);
        const std::string_view part = path.substr(start, end == std::string_view::npos ? path.size() - start : end - start);
        if (part.empty())
            return false;
        parts.emplace_back(part);
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

const char* rootFileName(RegRoot root)
{
    switch (root) {
    case RegRoot::ClassesRoot: return "HKEY_CLASSES_ROOT.txt";
    case RegRoot::CurrentUser: return "HKEY_CURRENT_USER.txt";
    case RegRoot::LocalMachine: return "HKEY_LOCAL_MACHINE.txt";
    }
    return "HKEY_UNKNOWN.txt";
}

bool mustEscape(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == '"' || c == '=' || c == '[' || c == ']';
}

std::string escape(std::string_view s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (mustEscape(c)) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unescape(std::string_view s, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (mustEscape(c))
            return false;
        if (c != '\\') {
            out += s[i];
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '\\') {
            out += '\\';
            i += 1;
            continue;
        }
        if (i + 3 >= s.size() || s[i + 1] != 'x')
            return false;
        const int hi = hexDigit(s[i + 2]);
        const int lo = hexDigit(s[i + 3]);
        if (hi < 0 || lo < 0)
            return false;
        const auto decoded = static_cast<unsigned char>(hi * 16 + lo);
        if (!mustEscape(decoded))
            return false;   // only the escaped bytes may appear escaped
        out += static_cast<char>(decoded);
        i += 3;
    }
    return true;
}

bool parseDword(std::string_view s, uint32_t& value)
{
    if (s.empty() || s.size() > 10)
        return false;
    uint64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > UINT32_MAX)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

Key* findChild(Key& key, const std::string& name)
{
    const auto it = key.children.find(fold(name));
    return it == key.children.end() ? nullptr : it->second.get();
}

Key* findKey(Key& root, const std::vector<std::string>& parts)
{
    Key* key = &root;
    for (const auto& part : parts) {
        key = findChild(*key, part);
        if (!key)
            return nullptr;
    }
    return key;
}

// Walks down `parts`, creating missing keys; `created` turns true when one was made.
Key* makeKey(Key& root, const std::vector<std::string>& parts, bool& created)
{
    Key* key = &root;
    for (const auto& part : parts) {
        auto& slot = key->children[fold(part)];
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = part;
            created = true;
        }
        key = slot.get();
    }
    return key;
}

std::pair<std::string, RegValue>* findValue(Key& key, const std::string& name)
{
    const std::string folded = fold(name);
    for (auto& entry : key.values) {
        if (fold(entry.first) == folded)
            return &entry;
    }
    return nullptr;
}

// Reads one record line into the tree; false when this writer would not have produced it.
bool parseLine(std::string_view line, Key& root, Key*& current, std::vector<std::string>& parts, std::string& decoded)
{
    if (line.empty())
        return true;
    if (line.front() == '[') {
        if (line.size() < 2 || line.back() != ']' || !unescape(line.substr(1, line.size() - 2), decoded)
            || !splitPath(decoded, parts))
            return false;
        bool created = false;
        current = makeKey(root, parts, created);
        return true;
    }
    if (line.front() != '"' || !current)
        return false;
    const size_t quote = line.find('"', 1);
    if (quote == std::string_view::npos || line.size() < quote + 4 || line[quote + 1] != '='
        || line[quote + 3] != ':')
        return false;
    std::string name;
    if (!unescape(line.substr(1, quote - 1), name) || findValue(*current, name))
        return false;
    RegValue value;
    const std::string_view payload = line.substr(quote + 4);
    if (line[quote + 2] == 's') {
        value.type = RegValue::Type::String;
        if (!unescape(payload, value.text))
            return false;
    } else if (line[quote + 2] == 'd') {
        value.type = RegValue::Type::Dword;
        if (!parseDword(payload, value.dword))
            return false;
    } else {
        return false;
    }
    current->values.emplace_back(std::move(name), std::move(value));
    return true;
}

// Reads a whole file into the tree; 0 when it is sound, else the number of its first faulty line
// (a file cut off before its last line's end is faulty there).
size_t parse(std::string_view text, Key& root)
{
    if (text.substr(0, kHeader.size()) != kHeader)
        return 1;
    Key* current = nullptr;
    std::vector<std::string> parts;
    std::string decoded;
    size_t pos = kHeader.size();
    size_t lineNumber = 1;
    while (pos < text.size()) {
        ++lineNumber;
        const size_t end = text.find('\n', pos);
        if (end == std::string_view::npos || !parseLine(text.substr(pos, end - pos), root, current, parts, decoded))
            return lineNumber;
        pos = end + 1;
    }
    return 0;
}

void serializeKey(const Key& key, const std::string& path, std::string& out)
{
    out += "\n[";
    out += escape(path);
    out += "]\n";
    for (const auto& [name, value] : key.values) {
        out += '"';
        out += escape(name);
        if (value.type == RegValue::Type::Dword) {
            out += "\"=d:";
            out += std::to_string(value.dword);
        } else {
            out += "\"=s:";
            out += escape(value.text);
        }
        out += '\n';
    }
    for (const auto& entry : key.children)
        serializeKey(*entry.second, path + "\\" + entry.second->name, out);
}

std::string serialize(const Key& root)
{
    std::string out(kHeader);
    for (const auto& entry : root.children)
        serializeKey(*entry.second, entry.second->name, out);
    return out;
}

// What a hive that could not be read (read_regular_file's `error`) says of itself.
std::string hiveProblem(const std::string& name, int error)
{
    switch (error) {
    case ENOENT:
        return name + " is a symbolic link to a missing file";
    case kNotRegularFile:
    case EISDIR:
        // A FIFO, a device or a folder is no hive: a FIFO would wait for a writer, a device
        // could pour out bytes without end.
        return name + " is not a regular file";
    case EFBIG:
        return name + " is larger than " + std::to_string(Registry::MaxFileBytes) + " bytes";
    default:
        return name + " cannot be read: " + std::strerror(error);
    }
}

// Whether nothing stands at the hive's path although a name does: a symbolic link to a missing
// file, which a write would replace with a file of its own.
bool danglingLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Reads the root's file into `root`; a missing file is an empty root. When the file cannot be
// read, `why` says so, naming the file.
int load(const std::string& folder, RegRoot which, Key& root, std::string& why)
{
    if (folder.empty()) {
        why = "no registry folder is known: TESSALY_REGISTRY_DIR, XDG_CONFIG_HOME and HOME give none";
        return REG_IO_ERROR;
    }
    const std::string name = rootFileName(which);
    const std::string path = folder + "/" + name;
    // Only a regular file of at most the largest size a hive may have is read; a symbolic link
    // is followed to what it names.
    std::string text;
    if (const int error = read_regular_file(path, text, Registry::MaxFileBytes); error != 0) {
        if (error == ENOENT && !danglingLink(path))
            return REG_OK;
        why = hiveProblem(name, error);
        return REG_IO_ERROR;
    }
    if (const size_t line = parse(text, root); line != 0) {
        why = name + " is not in the registry's format at line " + std::to_string(line);
        return REG_IO_ERROR;
    }
    return REG_OK;
}

int load(const std::string& folder, RegRoot which, Key& root)
{
    std::string why;
    return load(folder, which, root, why);
}

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Whether the work file may be renamed over `path`: only a regular file (or a link to one, which
// the rename replaces) or nothing at all stands there. The rename would put a file in place of a
// device, a FIFO or a link to nothing alike.
bool replaceable(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode);
}

// Replaces the root's file so that a reader or a crash sees either the old or the new content.
int store(const std::string& folder, RegRoot which, const Key& root)
{
    // A file the readers would refuse is not written: the change is refused instead.
    const std::string bytes = serialize(root);
    if (bytes.size() > Registry::MaxFileBytes)
        return REG_IO_ERROR;
    const std::string path = folder + "/" + rootFileName(which);
    std::string temp = folder + "/." + rootFileName(which) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return REG_IO_ERROR;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || !replaceable(path) || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return REG_IO_ERROR;
    }
    // The rename is done; syncing the folder only hardens it against a power loss, and some
    // file systems refuse it, so its result does not decide the outcome.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return REG_OK;
}

// Holds the folder's lock file exclusively for the life of the object.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
    {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
            return;
        m_fd = ::open((folder + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        int rc;
        do {
            rc = ::flock(m_fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);   // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Runs `change` on the root's tree under the lock and stores the tree when it reports a change.
template <typename Change>
int modify(const std::string& folder, RegRoot which, Change change)
{
    if (folder.empty())
        return REG_IO_ERROR;
    FolderLock lock(folder);
    if (!lock.held())
        return REG_IO_ERROR;
    Key root;
    if (const int rc = load(folder, which, root); rc != REG_OK)
        return rc;
    bool changed = false;
    if (const int rc = change(root, changed); rc != REG_OK)
        return rc;
    return changed ? store(folder, which, root) : REG_OK;
}

int setValue(const std::string& folder, RegRoot which, const std::string& keyPath, const std::string& name,
             const RegValue& value)
{
    std::vector<std::string> parts;
    if (!splitPath(keyPath, parts))
        return REG_BAD_ARGUMENT;
    return modify(folder, which, [&](Key& root, bool& changed) -> int {
        Key* key = makeKey(root, parts, changed);
        if (auto* entry = findValue(*key, name)) {
            if (entry->second.type != value.type || entry->second.text != value.text
                || entry->second.dword != value.dword) {
                entry->second = value;   // the name keeps the case it was created with
                changed = true;
            }
        } else {
            key->values.emplace_back(name, value);
            changed = true;
        }
        return REG_OK;
    });
}

std::string folderFromEnvironment()
{
    const auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    if (std::string dir = env("TESSALY_REGISTRY_DIR"); !dir.empty())
        return dir;
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules require.
    if (std::string config = env("XDG_CONFIG_HOME"); !config.empty() && config.front() == '/')
        return config + "/tessaly/registry";
    if (std::string home = env("HOME"); !home.empty())
        return home + "/.config/tessaly/registry";
    return {};   // no folder: every call reports REG_IO_ERROR
}

} // namespace

Registry::Registry() : m_folder(folderFromEnvironment()) {}

Registry::Registry(std::string folder) : m_folder(std::move(folder)) {}

int Registry::createKey(RegRoot root, const std::string& key)
{
    std::vector<std::string> parts;
    if (!splitPath(key, parts))
        return REG_BAD_ARGUMENT;
    return modify(m_folder, root, [&](Key& tree, bool& changed) -> int {
        makeKey(tree, parts, changed);
        return REG_OK;
    });
}

bool Registry::keyExists(RegRoot root, const std::string& key) const
{
    std::vector<std::string> parts;
    Key tree;
    return splitPath(key, parts) && load(m_folder, root, tree) == REG_OK && findKey(tree, parts);
}

int Registry::deleteKey(RegRoot root, const std::string& key)
{
    std::vector<std::string> parts;
    if (!splitPath(key, parts))
        return REG_BAD_ARGUMENT;
    return modify(m_folder, root, [&](Key& tree, bool& changed) -> int {
        const std::string last = parts.back();
        parts.pop_back();
        Key* parent = findKey(tree, parts);
        if (!parent || parent->children.erase(fold(last)) == 0)
            return REG_NOT_FOUND;
        changed = true;
        return REG_OK;
    });
}

int Registry::setString(RegRoot root, const std::string& key, const std::string& name, const std::string& value)
{
    RegValue v;
    v.type = RegValue::Type::String;
    v.text = value;
    return setValue(m_folder, root, key, name, v);
}

int Registry::setDword(RegRoot root, const std::string& key, const std::string& name, uint32_t value)
{
    RegValue v;
    v.type = RegValue::Type::Dword;
    v.dword = value;
    return setValue(m_folder, root, key, name, v);
}

std::optional<RegValue> Registry::query(RegRoot root, const std::string& key, const std::string& name) const
{
    std::vector<std::string> parts;
    Key tree;
    if (!splitPath(key, parts) || load(m_folder, root, tree) != REG_OK)
        return std::nullopt;
    Key* found = findKey(tree, parts);
    if (!found)
        return std::nullopt;
    const auto* entry = findValue(*found, name);
    return entry ? std::optional<RegValue>(entry->second) : std::nullopt;
}

int Registry::deleteValue(RegRoot root, const std::string& key, const std::string& name)
{
    std::vector<std::string> parts;
    if (!splitPath(key, parts))
        return REG_BAD_ARGUMENT;
    return modify(m_folder, root, [&](Key& tree, bool& changed) -> int {
        Key* found = findKey(tree, parts);
        auto* entry = found ? findValue(*found, name) : nullptr;
        if (!entry)
            return REG_NOT_FOUND;
        found->values.erase(found->values.begin() + (entry - found->values.data()));
        changed = true;
        return REG_OK;
    });
}

std::vector<std::string> Registry::subKeys(RegRoot root, const std::string& key) const
{
    std::vector<std::string> parts;
    Key tree;
    if ((!key.empty() && !splitPath(key, parts)) || load(m_folder, root, tree) != REG_OK)
        return {};
    Key* found = findKey(tree, parts);
    std::vector<std::string> names;
    if (found) {
        for (const auto& entry : found->children)
            names.push_back(entry.second->name);
    }
    return names;
}

std::vector<std::string> Registry::valueNames(RegRoot root, const std::string& key) const
{
    std::vector<std::string> parts;
    Key tree;
    if (!splitPath(key, parts) || load(m_folder, root, tree) != REG_OK)
        return {};
    Key* found = findKey(tree, parts);
    std::vector<std::string> names;
    if (found) {
        for (const auto& entry : found->values)
            names.push_back(entry.first);
    }
    return names;
}

int Registry::check(RegRoot root) const
{
    std::string why;
    return check(root, why);
}

int Registry::check(RegRoot root, std::string& why) const
{
    why.clear();
    Key tree;
    return load(m_folder, root, tree, why);
}
