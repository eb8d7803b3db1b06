// Fuzz target of the config.ini reader and writer: a fuzzed settings file is read, one value is
// written, and the file must differ only in that value (or in the one line added for it).
//
// Input: a byte choosing the setting, four bytes of the value, then the file.
#include "ConfigIni.h"
#include "FuzzSupport.h"

#include <cctype>
#include <iterator>

namespace {

struct Key {
    const char* section;
    const char* key;
};

// The program's four settings, and a few that differ from them only in letter case or spacing.
constexpr Key kKeys[] = {
    {"Global", "show_default_database"}, {"DataBaseTheme", "style"}, {"View", "Calendar"},
    {"View", "OnlineUser"},              {"view", "calendar"},       {"New Section", "key"},
    {"Global", "new_key"},
};
constexpr const char* kMissing = "\x01missing";

std::string valueOf(const std::string& path, const Key& k)
{
    return GetPrivateProfileString(path, k.section, k.key, kMissing);
}

bool sameNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

void fuzz::writeSeeds(const SeedSink& add)
{
    Sandbox& box = Sandbox::get();
    const std::vector<std::string> starts = {
        "",
        "; settings\r\n[Global]\r\nshow_default_database=1\r\n\r\n[View]\r\nCalendar = 0 \r\n",
        "[DataBaseTheme]\nstyle=\"6\"\n[View]\nOnlineUser=1",
    };
    for (size_t i = 0; i < starts.size(); ++i) {
        box.reset();
        box.write("config.ini", starts[i]);
        // The programs' own writer fills in the settings.
        WritePrivateProfileInt(box.path("config.ini"), "Global", "show_default_database", 0);
        WritePrivateProfileInt(box.path("config.ini"), "DataBaseTheme", "style", 6);
        if (i > 0)
            WritePrivateProfileInt(box.path("config.ini"), "View", "OnlineUser", 0);
        std::string seed(1, static_cast<char>(i));
        seed += std::string(4, '\0') + box.read("config.ini");
        add(seed);
    }
    box.reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::Sandbox::get();
    box.reset();
    fuzz::Input in(data, size);
    const Key& chosen = kKeys[in.byte() % std::size(kKeys)];
    const int value = static_cast<int>(in.u32());
    const std::string before = in.rest();
    box.write("config.ini", before);
    const std::string path = box.path("config.ini");

    // The reader: one read of all four settings agrees with reading each on its own.
    const Settings settings = read_settings(path);
    FUZZ_CHECK(settings.show_default_database == GetPrivateProfileInt(path, "Global", "show_default_database", 1) &&
                   settings.style == GetPrivateProfileInt(path, "DataBaseTheme", "style", 2) &&
                   settings.calendar == GetPrivateProfileInt(path, "View", "Calendar", 1) &&
                   settings.online_user == GetPrivateProfileInt(path, "View", "OnlineUser", 1),
               "reading the settings together and one by one disagree");
    std::vector<std::string> others;
    for (const Key& k : kKeys)
        others.push_back(valueOf(path, k));
    const bool existed = valueOf(path, chosen) != kMissing;

    // The writer.
    const int rc = WritePrivateProfileInt(path, chosen.section, chosen.key, value);
    FUZZ_CHECK(rc == 0, "writing a setting failed with " + std::to_string(rc));
    const std::string after = box.read("config.ini");
    FUZZ_CHECK(GetPrivateProfileInt(path, chosen.section, chosen.key, value == 0 ? 1 : 0) == value,
               "the written value does not read back");

    // Every byte outside the one changed stretch stays.
    size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const std::string removed = before.substr(prefix, before.size() - prefix - suffix);
    const std::string inserted = after.substr(prefix, after.size() - prefix - suffix);
    if (existed) {
        FUZZ_CHECK(removed.find('\n') == std::string::npos && inserted.find('\n') == std::string::npos,
                   "replacing a value changed more than its own line");
        FUZZ_CHECK(inserted.find_first_not_of("-0123456789") == std::string::npos,
                   "replacing a value wrote more than the number");
    } else {
        FUZZ_CHECK(removed.empty(), "adding a setting changed bytes that were there");
        FUZZ_CHECK(inserted.find(std::string(chosen.key) + "=" + std::to_string(value)) != std::string::npos,
                   "adding a setting did not write its line");
    }

    // Every other setting reads as before.
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        if (sameNoCase(kKeys[i].section, chosen.section) && sameNoCase(kKeys[i].key, chosen.key))
            continue;
        FUZZ_CHECK(valueOf(path, kKeys[i]) == others[i],
                   std::string("writing ") + chosen.key + " changed " + kKeys[i].key);
    }
    box.expectOnly({"config.ini", "config.ini.lck"});
    return 0;
}
