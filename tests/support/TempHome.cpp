// The temporary home shared by the tests of both programs' cores, dialogs and frames.
#include "TempHome.h"

#include "BaselineFiles.h"
#include "RevisionCounter.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace fs = std::filesystem;

// m_home is built from a path inside m_dir, which works because m_dir is declared before m_home
// and so is constructed first. bin/ and conf/ always exist, and the Layout flags let a test start
// without data/, temp/ or the counter file. The docs/ folder outside the home is always created,
// so document() can write into it directly.
TempHome::TempHome(Layout layout) : m_home(m_dir.file("home"))
{
    fs::create_directories(m_home.bin());
    fs::create_directories(m_home.conf());
    if (layout.data)
        fs::create_directories(baseline_folder(m_home.data()));
    if (layout.temp)
        fs::create_directories(m_home.temp());
    fs::create_directories(doc(""));
    // The counter is written after conf/ exists; otherwise writeFileBytes would fail and
    // setCounter would throw from the constructor.
    if (layout.counter)
        setCounter(1);
}

bool TempHome::writeConf(const std::string& name, const std::string& text) const
{
    return writeFileBytes(conf(name), text);
}

// An empty name gives the temporary folder itself, the parent of the home. Any other name is
// joined under it and is not created; for example "other" gives <tmp>/other.
std::string TempHome::outside(const std::string& name) const
{
    return name.empty() ? m_dir.path() : m_dir.file(name);
}

std::string TempHome::makeFolder(const std::string& name) const
{
    const std::string folder = outside(name);
    fs::create_directories(folder);
    return folder;
}

// This differs from makeFolder only in also creating the baseline folder inside, so the folder is
// ready to be listed as a database.
std::string TempHome::makeDatabase(const std::string& name) const
{
    const std::string folder = outside(name);
    fs::create_directories(baseline_folder(folder));
    return folder;
}

// It throws instead of returning false, so a test whose input file could not be written stops at
// once.
std::string TempHome::document(const std::string& name, const std::string& bytes) const
{
    const std::string file = doc(name);
    if (!writeFileBytes(file, bytes))
        throw std::runtime_error("cannot write " + file);
    return file;
}

int32_t TempHome::counter() const
{
    const std::string bytes = readFileBytes(globalId());
    // A missing file reads as empty, so a missing, short or long globalid all give -1, which no
    // four-byte counter a test sets here is expected to hold.
    return bytes.size() == 4 ? le32(bytes, 0) : -1;
}

void TempHome::setCounter(int32_t value) const
{
    // The value is stored little-endian, low byte first, as le32 reads it back: 1 becomes bytes 01
    // 00 00 00. A negative value keeps its two's-complement bits through the unsigned cast.
    const auto v = static_cast<uint32_t>(value);
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    if (!writeFileBytes(globalId(), std::string(bytes, sizeof bytes)))
        throw std::runtime_error("cannot write " + globalId());
}

int32_t TempHome::addVersion(const std::string& dbFolder, RepositoryKind kind, const std::string& repo,
                             const std::string& fname, const std::string& bytes, const std::string& memo) const
{
    const std::string base = repository_base_path(dbFolder, kind, repo);
    mylib_dbm store(base.c_str());
    EXPECT_TRUE(store.is_open()) << base;
    dbm_record added;
    // The append runs inside with_revision_counter, so the version takes its revision from
    // conf/globalid. The store handle is local and is closed when the function returns.
    const int rc = with_revision_counter(globalId(), [&](int32_t& revision) {
        return store.appendrecord(bytes.data(), static_cast<int64_t>(bytes.size()), fname.c_str(), memo.c_str(),
                                  &added, revision);
    });
    EXPECT_EQ(rc, DBM_OK);
    return added.id;
}

std::vector<dbm_record> TempHome::records(const std::string& dbFolder, RepositoryKind kind, const std::string& repo)
{
    // The store is opened with a fresh handle, so the records reflect what is on disk and not what
    // some other open handle holds.
    mylib_dbm store(repository_base_path(dbFolder, kind, repo).c_str());
    std::vector<dbm_record> out;
    EXPECT_EQ(store.fetchrecord(out), DBM_OK);
    return out;
}

std::map<std::string, std::string> TempHome::snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    // An error ends the walk and keeps the entries already collected. Keys are paths relative to
    // `folder`, so two snapshots of the same tree compare equal even when taken from different
    // roots.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), folder).string();
        if (it->is_directory())
            files[rel] = "<dir>";
        else if (it->is_regular_file())
            files[rel] = readFileBytes(it->path().string());
        else
            files[rel] = "<other>";
    }
    return files;
}

int32_t le32(const std::string& bytes, size_t offset)
{
    // Fewer than four bytes from offset throws; for example, offset 1 on a four-byte string
    // throws.
    if (offset + 4 > bytes.size())
        throw std::out_of_range("le32");
    // Each byte goes through unsigned char before widening, so a byte such as 0xFF cannot
    // sign-extend into the higher bits.
    const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])); };
    return static_cast<int32_t>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
}
