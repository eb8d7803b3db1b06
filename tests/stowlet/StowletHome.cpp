// The temporary home of the check-in tests.
#include "StowletHome.h"

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

StowletHome::StowletHome()
{
    // create_directories also makes every missing parent, so "data/baseline" yields <home>/data as
    // well; folders already there are kept, and a failure throws.
    for (const char* folder : {"bin", "conf", "data/baseline", "temp"})
        fs::create_directories(home() + "/" + folder);
    // The docs folder lies under root beside home, not inside it, so the files to check in stay
    // outside the home the program works in.
    fs::create_directories(root() + "/docs");
}

std::string StowletHome::document(const std::string& name, const std::string& bytes) const
{
    const std::string path = root() + "/docs/" + name;
    // The path is returned only when writeFileBytes reports success; otherwise the test stops with
    // an exception naming the path.
    if (!writeFileBytes(path, bytes))
        throw std::runtime_error("cannot write " + path);
    return path;
}

int32_t StowletHome::globalId() const
{
    const std::string bytes = readFileBytes(conf("globalid"));
    // Only a read of exactly four bytes counts; those are taken little-endian, so bytes 05 00 00
    // 00 give 5, and anything else gives -1.
    return bytes.size() == 4 ? le32(bytes, 0) : -1;
}

std::map<std::string, std::string> StowletHome::snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    // Errors land in ec instead of throwing: a missing folder gives an empty map, and an error
    // during the walk stops it with what was gathered so far.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Keys are relative to folder, so two snapshots of the same layout in different places
        // compare equal.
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
    // Four bytes must fit after offset: offset 1 in a four-byte string throws out_of_range.
    if (offset + 4 > bytes.size())
        throw std::out_of_range("le32");
    // Each byte passes through unsigned char so that bytes of 0x80 and above are not sign-extended
    // into the higher bits.
    const auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + i])); };
    // Byte 0 is the lowest: bytes 01 02 00 00 give 0x0201, which is 513; a set top bit in byte 3
    // makes the result negative.
    return static_cast<int32_t>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
}
