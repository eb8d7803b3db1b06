// The work folder, property failures, input reading and seed writing shared by the fuzz targets.
#include "FuzzSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

namespace {

// abort, not exit, so libFuzzer treats the run as a crash and keeps the input; static destructors
// do not run, so the sandbox folder stays behind.
[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::abort();
}

// The names in a folder, without "." and "..".
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    // A missing or unreadable folder gives an empty list.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

bool isFolder(const std::string& path)
{
    struct stat st;
    // lstat, so a symbolic link to a folder counts as a file: emptyFolder unlinks it without
    // following it, and listTree lists it without a trailing '/'.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes everything inside `folder`, which itself stays.
void emptyFolder(const std::string& folder)
{
    // Depth first: a folder's contents go before rmdir removes it; failures of chmod, rmdir and
    // unlink are ignored.
    for (const std::string& name : namesIn(folder)) {
        const std::string path = folder + "/" + name;
        if (isFolder(path)) {
            ::chmod(path.c_str(), 0700);   // a target may have made it unwritable
            emptyFolder(path);
            ::rmdir(path.c_str());
        } else {
            ::unlink(path.c_str());
        }
    }
}

// Every entry below folder, as paths relative to it (folders with a trailing '/').
void listTree(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    for (const std::string& name : namesIn(folder)) {
        const std::string path = folder + "/" + name;
        if (isFolder(path)) {
            // A folder is listed before its contents and its entries carry its path, e.g.
            // "baseline/" then "baseline/base.list".
            out.push_back(prefix + name + "/");
            listTree(path, prefix + name + "/", out);
        } else {
            out.push_back(prefix + name);
        }
    }
}

bool allowedEntry(const std::string& entry, const std::vector<std::string>& allowed)
{
    for (const std::string& a : allowed) {
        if (entry == a)
            return true;
        // An allowed entry ending in '/' also admits anything strictly below it: "baseline/"
        // admits "baseline/x" and "baseline/a/b", while "baseline" without the slash matches only
        // itself.
        if (!a.empty() && a.back() == '/' && entry.size() > a.size() && entry.compare(0, a.size(), a) == 0)
            return true;
    }
    return false;
}

std::string seedFolderArgument(int argc, char** argv)
{
    static constexpr std::string_view flag = "-write_seeds=";
    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i]);
        // Only the first matching argument counts; an empty value after '=' reads as no seeds
        // asked for.
        if (arg.substr(0, flag.size()) == flag)
            return std::string(arg.substr(flag.size()));
    }
    return {};
}

}  // namespace

void fail(const char* file, int line, const std::string& what)
{
    die(std::string("property failed at ") + file + ":" + std::to_string(line) + ": " + what);
}

Sandbox& Sandbox::get()
{
    // Made on first get and destroyed at normal exit, which removes the whole root.
    static Sandbox sandbox;
    return sandbox;
}

Sandbox::Sandbox()
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp fills in the XXXXXX in place, so
    // pattern then holds the created folder's path.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaly-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        die("cannot create a work folder under " + pattern + ": " + std::strerror(errno));
    m_root = pattern;
    m_work = m_root + "/work";
    if (::mkdir(m_work.c_str(), 0700) != 0)
        die("cannot create " + m_work + ": " + std::strerror(errno));
}

Sandbox::~Sandbox()
{
    // Empties the root, work folder included, then removes the root itself.
    emptyFolder(m_root);
    ::rmdir(m_root.c_str());
}

void Sandbox::reset()
{
    // Only the work folder is emptied; anything written into the root stays for expectOnly to
    // report.
    emptyFolder(m_work);
}

void Sandbox::write(const std::string& name, const std::string& bytes) const
{
    write(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void Sandbox::write(const std::string& name, const uint8_t* data, size_t size) const
{
    const std::string p = path(name);
    // An existing file is truncated; a new one gets mode 0600.
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        die("cannot create " + p + ": " + std::strerror(errno));
    size_t done = 0;
    // write may take fewer bytes than asked, so it loops until all are written; a zero or failed
    // write aborts.
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            die("cannot write " + p + ": " + std::strerror(errno));
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

std::string Sandbox::read(const std::string& name) const
{
    std::string bytes;
    int fd = ::open(path(name).c_str(), O_RDONLY | O_CLOEXEC);
    // A missing or unreadable file reads the same as an empty one.
    if (fd < 0)
        return bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return bytes;
}

bool Sandbox::exists(const std::string& name) const
{
    struct stat st;
    // lstat, so a dangling symbolic link still counts as existing.
    return ::lstat(path(name).c_str(), &st) == 0;
}

void Sandbox::mkdir(const std::string& name) const
{
    // EEXIST is accepted even when the entry of that name is not a folder.
    if (::mkdir(path(name).c_str(), 0700) != 0 && errno != EEXIST)
        die("cannot create folder " + path(name) + ": " + std::strerror(errno));
}

void Sandbox::expectOnly(const std::vector<std::string>& allowed) const
{
    std::vector<std::string> top;
    listTree(m_root, "", top);
    for (const std::string& entry : top) {
        // The work folder itself is listed as "work/", which passes, as does everything below it;
        // any other entry of the root fails.
        if (entry.compare(0, 5, "work/") != 0)
            fail(__FILE__, __LINE__, "written outside the work folder: " + m_root + "/" + entry);
    }
    std::vector<std::string> entries;
    listTree(m_work, "", entries);
    for (const std::string& entry : entries) {
        if (!allowedEntry(entry, allowed))
            fail(__FILE__, __LINE__, "unexpected file left in the work folder: " + entry);
    }
}

uint8_t Input::byte()
{
    // Past the end it gives 0 without advancing.
    return m_pos < m_size ? m_data[m_pos++] : 0;
}

uint16_t Input::u16()
{
    uint16_t lo = byte();
    // Low byte first: 0x34 then 0x12 gives 0x1234; the first read is a statement of its own
    // because the order of two calls inside one '|' expression is not fixed.
    return static_cast<uint16_t>(lo | byte() << 8);
}

uint32_t Input::u32()
{
    uint32_t lo = u16();
    // Two u16 values, low half first, in the same fixed order.
    return lo | static_cast<uint32_t>(u16()) << 16;
}

std::string Input::bytes(size_t n)
{
    // Clamped to what is left, so the position never passes the end.
    n = std::min(n, left());
    std::string out(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n;
    return out;
}

std::string Input::text(size_t max)
{
    std::string out;
    while (m_pos < m_size && out.size() < max) {
        const char c = static_cast<char>(m_data[m_pos++]);
        // The NUL is consumed but not kept: "ab\0cd" gives "ab" and leaves "cd"; at max bytes it
        // stops without consuming more.
        if (c == '\0')
            break;
        out += c;
    }
    return out;
}

std::string Input::rest()
{
    return bytes(left());
}

std::vector<std::string> rawLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t lf = bytes.find('\n', pos);
        // A last line without '\n' is kept as it is; empty input gives no lines, and joining the
        // lines gives the bytes back.
        size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

bool isLinesRemoved(const std::string& before, const std::string& after, std::vector<std::string>& dropped)
{
    dropped.clear();
    const std::vector<std::string> old = rawLines(before);
    const std::vector<std::string> kept = rawLines(after);
    size_t k = 0;
    // Greedy, in order: each old line is either the next kept line or dropped. Before "a\nb\nc\n",
    // after "a\nc\n" drops "b\n" and is true; after "c\na\n" leaves kept "a\n" unmatched and is
    // false.
    for (const std::string& line : old) {
        if (k < kept.size() && kept[k] == line)
            ++k;
        else
            dropped.push_back(line);
    }
    return k == kept.size();
}

}  // namespace fuzz

// libFuzzer calls this before it reads its own flags: `-write_seeds=<folder>` writes the target's
// seeds there and ends the process instead of fuzzing.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const std::string asked = fuzz::seedFolderArgument(*argc, *argv);
    // Without the flag it returns 0 and fuzzing goes ahead.
    if (asked.empty())
        return 0;
    if (::mkdir(asked.c_str(), 0755) != 0 && errno != EEXIST)
        fuzz::fail(__FILE__, __LINE__, "cannot create " + asked);
    // The resolved absolute path is what the seed paths and the final message use.
    char* resolved = ::realpath(asked.c_str(), nullptr);
    if (!resolved)
        fuzz::fail(__FILE__, __LINE__, "cannot resolve " + asked);
    const std::string folder = resolved;
    std::free(resolved);
    int count = 0;
    fuzz::writeSeeds([&](const std::string& bytes) {
        // Seeds are named seed-1, seed-2 and so on, in the order add is called.
        const std::string path = folder + "/seed-" + std::to_string(++count);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // A failed open, a short write or a failed close each stop the run.
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
            fuzz::fail(__FILE__, __LINE__, "cannot write " + path);
    });
    std::printf("%d seeds written to %s\n", count, folder.c_str());
    // exit runs static destructors, so a Sandbox the seeds used is removed.
    std::exit(0);
}
