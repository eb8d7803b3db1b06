// Tests of the file-backed registry: lookups, deletion, enumeration, odd bytes, concurrent
// writers and damaged files.
#include "PathKind.h"
#include "Registry.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "TimedRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Most tests use the current-user root, whose records land in HKEY_CURRENT_USER.txt inside the
// registry folder.
constexpr auto CU = RegRoot::CurrentUser;

// Each test gets its own scratch folder and a Registry whose folder lies inside it, so no test
// sees another's files.
class RegistryTest : public ::testing::Test {
protected:
    TempDir dir;
    // A folder that does not exist yet: the first write has to create it.
    Registry reg{dir.path() + "/registry"};

    // Path of a root's backing file; tests plant bytes there directly or read back what the
    // registry wrote.
    std::string rootFile(const char* name) const { return reg.folder() + "/" + name; }
};

TEST_F(RegistryTest, MatchesNamesInAnyCaseAndKeepsTheirCase)
{
    const std::string key = "Software\\Microsoft\\Office\\Excel\\Addins\\Fiorel.Addin";
    ASSERT_EQ(reg.createKey(CU, key), REG_OK);
    EXPECT_EQ(reg.setDword(CU, key, "LoadBehavior", 3), REG_OK);
    EXPECT_EQ(reg.setDword(CU, key, "CommandLineSafe", 1), REG_OK);
    EXPECT_EQ(reg.setString(CU, key, "FriendlyName", "Check in"), REG_OK);

    // Every path part and the value name differ in case from how they were stored, yet the lookup
    // still finds the dword 3.
    const std::string shouted = "SOFTWARE\\microsoft\\OFFICE\\excel\\ADDINS\\fiorel.addin";
    auto v = reg.query(CU, shouted, "loadbehavior");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, RegValue::Type::Dword);
    EXPECT_EQ(v->dword, 3u);

    // Writing under another spelling changes the value, not the stored names.
    EXPECT_EQ(reg.createKey(CU, "software\\MICROSOFT"), REG_OK);
    // Both writes go through the shouted spelling: values change, but the names keep the case they
    // were first stored with, as valueNames shows below.
    EXPECT_EQ(reg.setString(CU, shouted, "FRIENDLYNAME", "Renamed"), REG_OK);
    // The type follows the last write: LoadBehavior was a dword and is now a string.
    EXPECT_EQ(reg.setString(CU, shouted, "loadbehavior", "now text"), REG_OK);
    // Only one top-level key: createKey on "software\\MICROSOFT" matched the existing keys and
    // added no second spelling.
    EXPECT_EQ(reg.subKeys(CU, ""), std::vector<std::string>{"Software"});
    EXPECT_EQ(reg.subKeys(CU, "software\\microsoft\\office\\excel\\addins"),
              std::vector<std::string>{"Fiorel.Addin"});
    // Names come back in the order they were first set; overwriting a value under another spelling
    // keeps its place.
    EXPECT_EQ(reg.valueNames(CU, shouted),
              (std::vector<std::string>{"LoadBehavior", "CommandLineSafe", "FriendlyName"}));
    v = reg.query(CU, key, "FriendlyName");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, "Renamed");
    v = reg.query(CU, key, "LoadBehavior");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, RegValue::Type::String);
    EXPECT_EQ(v->text, "now text");

    // The default value has the empty name; the roots are separate trees.
    EXPECT_EQ(reg.setString(RegRoot::ClassesRoot, "*\\shellex\\ContextMenuHandlers\\Tool", "", "{0}"), REG_OK);
    // Stored with "*\\shellex..." and read with other case, so ClassesRoot matches without regard
    // to case as well.
    v = reg.query(RegRoot::ClassesRoot, "*\\SHELLEX\\contextmenuhandlers\\tool", "");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, "{0}");
    EXPECT_FALSE(reg.keyExists(RegRoot::LocalMachine, key));
    // The same path under the current-user root finds nothing: each root is its own tree.
    EXPECT_FALSE(reg.query(CU, "*\\shellex\\ContextMenuHandlers\\Tool", ""));
}

TEST_F(RegistryTest, MissingKeysAndValuesAreNotFound)
{
    EXPECT_EQ(reg.check(CU), REG_OK);   // no file yet is an empty root
    EXPECT_FALSE(reg.keyExists(CU, "A"));
    EXPECT_FALSE(reg.query(CU, "A", "v"));
    EXPECT_TRUE(reg.subKeys(CU, "A").empty());
    // Deleting something absent is REG_NOT_FOUND, not success.
    EXPECT_EQ(reg.deleteKey(CU, "A"), REG_NOT_FOUND);
    EXPECT_EQ(reg.deleteValue(CU, "A", "v"), REG_NOT_FOUND);

    ASSERT_EQ(reg.setString(CU, "A\\B", "v", "x"), REG_OK);   // creates A and A\B
    EXPECT_TRUE(reg.keyExists(CU, "A"));
    // A missing value inside an existing key is also not found.
    EXPECT_EQ(reg.deleteValue(CU, "A\\B", "w"), REG_NOT_FOUND);
    EXPECT_EQ(reg.deleteKey(CU, "A\\C"), REG_NOT_FOUND);
    // Deletion matches the key path and value name without regard to case.
    EXPECT_EQ(reg.deleteValue(CU, "a\\b", "V"), REG_OK);
    EXPECT_FALSE(reg.query(CU, "A\\B", "v"));
    // Removing the last value leaves the key itself in place.
    EXPECT_TRUE(reg.keyExists(CU, "A\\B"));
}

TEST_F(RegistryTest, RejectsMalformedKeyPathsWithoutWriting)
{
    // Empty path, a lone separator, a leading or trailing separator, and an empty part between two
    // separators; each operation rejects all five.
    for (const std::string path : {"", "\\", "\\A", "A\\", "A\\\\B"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(reg.createKey(CU, path), REG_BAD_ARGUMENT);
        EXPECT_EQ(reg.deleteKey(CU, path), REG_BAD_ARGUMENT);
        EXPECT_EQ(reg.setString(CU, path, "v", "x"), REG_BAD_ARGUMENT);
        EXPECT_EQ(reg.setDword(CU, path, "v", 1), REG_BAD_ARGUMENT);
        EXPECT_EQ(reg.deleteValue(CU, path, "v"), REG_BAD_ARGUMENT);
        EXPECT_FALSE(reg.keyExists(CU, path));
    }
    // Rejection happens before anything touches disk, so the root's file was never created.
    EXPECT_FALSE(fileExists(rootFile("HKEY_CURRENT_USER.txt")));
}

TEST_F(RegistryTest, DeleteKeyTakesItsSubkeysOnly)
{
    ASSERT_EQ(reg.setString(CU, "A\\B\\C", "v", "1"), REG_OK);
    ASSERT_EQ(reg.setDword(CU, "A\\B\\D\\E", "v", 2), REG_OK);
    ASSERT_EQ(reg.setDword(CU, "A\\B", "v", 3), REG_OK);
    ASSERT_EQ(reg.setDword(CU, "A\\F", "v", 4), REG_OK);

    // Deleting A\B takes C, D and E beneath it but leaves its sibling F and F's value.
    EXPECT_EQ(reg.deleteKey(CU, "a\\b"), REG_OK);
    EXPECT_FALSE(reg.keyExists(CU, "A\\B\\C"));
    EXPECT_FALSE(reg.keyExists(CU, "A\\B\\D\\E"));
    EXPECT_FALSE(reg.keyExists(CU, "A\\B"));
    EXPECT_EQ(reg.subKeys(CU, "A"), std::vector<std::string>{"F"});
    EXPECT_TRUE(reg.query(CU, "A\\F", "v"));

    // A key made again under the old name starts empty.
    ASSERT_EQ(reg.createKey(CU, "A\\B"), REG_OK);
    EXPECT_TRUE(reg.valueNames(CU, "A\\B").empty());
    EXPECT_TRUE(reg.subKeys(CU, "A\\B").empty());
}

TEST_F(RegistryTest, EnumeratesSubkeysByNameAndValuesInSetOrder)
{
    for (const char* k : {"gamma", "Alpha", "beta", "ALPHA2"})
        ASSERT_EQ(reg.createKey(CU, std::string("Root\\") + k), REG_OK);
    // Subkeys sort without regard to case: "Alpha" before "ALPHA2" (a shorter prefix first), then
    // "beta", then "gamma", each in its stored spelling.
    EXPECT_EQ(reg.subKeys(CU, "ROOT"), (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma"}));

    for (const char* n : {"z", "a", "m"})
        ASSERT_EQ(reg.setDword(CU, "Root", n, 0), REG_OK);
    // "A" matches the stored "a"; setting "a" again afterwards appends it, so the order becomes z,
    // m, a.
    ASSERT_EQ(reg.deleteValue(CU, "Root", "A"), REG_OK);
    ASSERT_EQ(reg.setDword(CU, "Root", "a", 1), REG_OK);
    EXPECT_EQ(reg.valueNames(CU, "Root"), (std::vector<std::string>{"z", "m", "a"}));
}

TEST_F(RegistryTest, AwkwardBytesRoundTripThroughTheFile)
{
    // Names and texts that collide with the file's syntax: backslashes and escape-like text, line
    // breaks, quotes, brackets, '=', a NUL, control bytes and bytes above 0x7f.
    const std::vector<std::string> awkward = {
        "plain", "", "back\\slash", "\\\\", "\\x41", "line\nbreak", "\r\n", "quote\"d", "=", "a=b",
        "[section]", "]", "\"=s:", "tab\there", std::string("nul\0byte", 8), "\x7f\x01\x1f",
        "\xff\xfe\x80", "\xc3\xbcnic\xc3\xb6" "de", " padded ",
    };
    for (size_t i = 0; i < awkward.size(); ++i) {
        std::string keyName = awkward[i];
        std::erase(keyName, '\\');   // the one byte a key name cannot hold
        // The index prefix keeps key names distinct and non-empty after backslashes are erased,
        // e.g. entry 3 ("\\\\") becomes key "3".
        const std::string key = "Awk\\" + std::to_string(i) + keyName;
        ASSERT_EQ(reg.setString(CU, key, awkward[i], awkward[i]), REG_OK) << i;
        // The largest 32-bit value, under the same name plus "#", so each key holds one string and
        // one dword.
        ASSERT_EQ(reg.setDword(CU, key, awkward[i] + "#", 4294967295u), REG_OK) << i;
    }

    // A second Registry on the same folder, so every check below reads what the file holds.
    Registry fresh(reg.folder());
    ASSERT_EQ(fresh.check(CU), REG_OK);
    const auto keys = fresh.subKeys(CU, "Awk");
    // One subkey per entry: no two awkward names collapsed into one key.
    ASSERT_EQ(keys.size(), awkward.size());
    for (size_t i = 0; i < awkward.size(); ++i) {
        SCOPED_TRACE(i);
        std::string keyName = awkward[i];
        std::erase(keyName, '\\');
        const std::string key = "Awk\\" + std::to_string(i) + keyName;
        EXPECT_TRUE(std::find(keys.begin(), keys.end(), std::to_string(i) + keyName) != keys.end());
        EXPECT_EQ(fresh.valueNames(CU, key), (std::vector<std::string>{awkward[i], awkward[i] + "#"}));
        const auto text = fresh.query(CU, key, awkward[i]);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->type, RegValue::Type::String);
        EXPECT_EQ(text->text, awkward[i]);
        const auto number = fresh.query(CU, key, awkward[i] + "#");
        ASSERT_TRUE(number);
        EXPECT_EQ(number->dword, 4294967295u);
    }

    // Each record stays on one line, whatever bytes it carries.
    const std::string file = readFileBytes(rootFile("HKEY_CURRENT_USER.txt"));
    size_t start = 0;
    // Splits the file at each '\n'; a line break leaking out of a record would start a line with
    // some other byte.
    for (size_t end; (end = file.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = file.substr(start, end - start);
        // Blank lines, key lines starting '[', value lines starting '"', and the header at offset
        // 0 are the only kinds allowed.
        EXPECT_TRUE(line.empty() || line[0] == '[' || line[0] == '"' || start == 0) << line;
    }
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kWrites = 200;
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        // Two children write at once, each to its own 200 keys, against the same folder as the
        // parent's registry.
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            Registry mine(reg.folder());
            int failures = 0;
            for (int i = 0; i < kWrites; ++i) {
                const std::string key = "Writer" + std::to_string(p) + "\\Key" + std::to_string(i);
                // Counts every write that did not return REG_OK.
                failures += mine.setDword(CU, key, "i", static_cast<uint32_t>(i)) != REG_OK;
            }
            // _exit leaves the child without running the rest of the test, its fixture cleanup or
            // exit handlers in the forked copy.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        // Exit status 0 from both children means every one of the 400 writes reported success.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 0; p < 2; ++p) {
        const std::string writer = "Writer" + std::to_string(p);
        // All 200 keys per writer survive: no writer's save replaced the file with a copy missing
        // the other's keys.
        EXPECT_EQ(reg.subKeys(CU, writer).size(), static_cast<size_t>(kWrites));
        for (int i = 0; i < kWrites; ++i) {
            const auto v = reg.query(CU, writer + "\\Key" + std::to_string(i), "i");
            ASSERT_TRUE(v) << writer << " " << i;
            EXPECT_EQ(v->dword, static_cast<uint32_t>(i));
        }
    }
    // No temporary file is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(reg.folder())) {
        const std::string name = entry.path().filename().string();
        // Only the data file and the lock file may remain in the folder.
        EXPECT_TRUE(name == "HKEY_CURRENT_USER.txt" || name == "registry.lock") << name;
    }
}

TEST_F(RegistryTest, CorruptFileIsReportedAndNeverOverwritten)
{
    const std::string header = "TESSALY-REGISTRY 1\n";
    // Each case breaks one rule of the format; the sound file written just below shows the same
    // header and records read when whole.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty file", ""},
        {"no header", "[Key]\n\"v\"=s:1\n"},
        {"other format version", "TESSALY-REGISTRY 2\n[Key]\n"},
        {"value before any key", header + "\"v\"=s:1\n"},
        {"unknown type", header + "[Key]\n\"v\"=q:1\n"},
        {"dword too large", header + "[Key]\n\"v\"=d:4294967296\n"},
        {"dword not a number", header + "[Key]\n\"v\"=d:-1\n"},
        {"unknown escape", header + "[Key]\n\"v\"=s:a\\nb\n"},
        {"short escape", header + "[Key]\n\"v\"=s:a\\x4\n"},
        {"raw quote in text", header + "[Key]\n\"v\"=s:a\"b\n"},
        {"unterminated name", header + "[Key]\n\"v=s:1\n"},
        {"empty key name", header + "[A\\\\\\\\B]\n"},
        {"cut off mid-line", header + "[Key]\n\"v\"=s:tru"},
        {"line ends converted", header + "[Key]\r\n\"v\"=s:1\r\n"},
        {"value twice", header + "[Key]\n\"v\"=s:1\n\"V\"=s:2\n"},
        {"stray line", header + "[Key]\nhello\n"},
    };
    const std::string file = rootFile("HKEY_CURRENT_USER.txt");
    std::filesystem::create_directories(reg.folder());

    // The same bytes, whole, read back: the table's lines are otherwise sound.
    ASSERT_TRUE(writeFileBytes(file, header + "[Key]\n\"v\"=s:1\n"));
    // Baseline: this exact content reads, so each failure below comes from the one damaged part.
    ASSERT_TRUE(reg.query(CU, "Key", "v"));

    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(writeFileBytes(file, bytes));
        // Every call on the damaged root reports REG_IO_ERROR and none treats the file as empty.
        EXPECT_EQ(reg.check(CU), REG_IO_ERROR);
        EXPECT_EQ(reg.createKey(CU, "Other"), REG_IO_ERROR);
        EXPECT_EQ(reg.setString(CU, "Key", "v", "new"), REG_IO_ERROR);
        EXPECT_EQ(reg.deleteKey(CU, "Key"), REG_IO_ERROR);
        EXPECT_EQ(reg.deleteValue(CU, "Key", "v"), REG_IO_ERROR);
        EXPECT_FALSE(reg.query(CU, "Key", "v"));
        // Byte for byte unchanged: no write replaced the damaged file with a fresh one.
        EXPECT_EQ(readFileBytes(file), bytes);
    }
    // A damaged root leaves the other roots usable.
    EXPECT_EQ(reg.setDword(RegRoot::LocalMachine, "Key", "v", 1), REG_OK);
    // The LocalMachine root has its own file, so it reads and writes normally.
    EXPECT_EQ(reg.check(RegRoot::LocalMachine), REG_OK);
}

TEST_F(RegistryTest, OnlyARegularFileOfASaneSizeIsReadAndOnlySuchIsReplaced)
{
    const std::string header = "TESSALY-REGISTRY 1\n";
    const std::string sound = header + "[Key]\n\"v\"=s:1\n";
    // A sound file one byte over the limit: one long value.
    const std::string start = header + "[Key]\n\"v\"=s:";
    // Header, key line and value prefix plus enough 'a's to reach MaxFileBytes, then the final
    // '\n' makes one byte more.
    const std::string tooBig = start + std::string(Registry::MaxFileBytes - start.size(), 'a') + "\n";
    ASSERT_EQ(tooBig.size(), Registry::MaxFileBytes + 1);
    const std::string file = rootFile("HKEY_CURRENT_USER.txt");
    // A sound file outside the registry folder, used as the target of a symbolic link.
    const std::string soundElsewhere = dir.file("elsewhere.txt");
    ASSERT_TRUE(writeFileBytes(soundElsewhere, sound));
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* why;   // null: the file reads
    };
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "HKEY_CURRENT_USER.txt is not a regular file"},
        {"link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0); },
         "HKEY_CURRENT_USER.txt is not a regular file"},
        {"link to /dev/null", [&] { ASSERT_EQ(::symlink("/dev/null", file.c_str()), 0); },
         "HKEY_CURRENT_USER.txt is not a regular file"},
        {"link to nothing", [&] { ASSERT_EQ(::symlink(dir.file("missing").c_str(), file.c_str()), 0); },
         "HKEY_CURRENT_USER.txt is a symbolic link to a missing file"},
        {"folder", [&] { ASSERT_EQ(::mkdir(file.c_str(), 0700), 0); }, "HKEY_CURRENT_USER.txt is not a regular file"},
        {"junk line", [&] { ASSERT_TRUE(writeFileBytes(file, header + "[Key]\njunk\n\"v\"=s:1\n")); },
         "HKEY_CURRENT_USER.txt is not in the registry's format at line 3"},
        {"too big", [&] { ASSERT_TRUE(writeFileBytes(file, tooBig)); },
         "HKEY_CURRENT_USER.txt is larger than 16777216 bytes"},
        {"sound", [&] { ASSERT_TRUE(writeFileBytes(file, sound)); }, nullptr},
        {"link to a sound file", [&] { ASSERT_EQ(::symlink(soundElsewhere.c_str(), file.c_str()), 0); }, nullptr},
    };
    std::filesystem::create_directories(reg.folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Clears whatever the previous case left (file, folder, FIFO or link); the error code
        // keeps a missing path from throwing.
        std::filesystem::remove_all(file, ec);
        c.make();
        // The path's kind before the calls, compared afterwards to show a refused file is left as
        // it was.
        const std::string before = pathKind(file);
        // In a child with a deadline: the old reader waited on a FIFO for ever.
        const TimedResult run = runWithin(
            [&] {
                std::string why;
                // The reason text and both results go to stdout, which runWithin returns as
                // run.out.
                const int checked = reg.check(CU, why);
                const int written = reg.setString(CU, "Key", "w", "2");
                std::printf("%d|%s|%d", checked, why.c_str(), written);
                return 0;
            },
            10);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0);
        if (c.why) {
            // Both check and the write fail, and the reason names the file and what is wrong with
            // it.
            EXPECT_EQ(run.out, std::to_string(REG_IO_ERROR) + "|" + c.why + "|" + std::to_string(REG_IO_ERROR));
            EXPECT_EQ(pathKind(file), before);   // neither replaced nor changed
        } else {
            // Both calls print 0 and the reason stays empty.
            EXPECT_EQ(run.out, "0||0");
            // Read in the parent: the child's write reached the file on disk.
            const auto written = reg.query(CU, "Key", "w");
            ASSERT_TRUE(written);
            EXPECT_EQ(written->text, "2");
        }
    }
    EXPECT_EQ(readFileBytes(soundElsewhere), sound);   // a link is replaced, never written through
}

TEST_F(RegistryTest, AChangeThatWouldMakeTheFileTooLargeToReadIsRefused)
{
    ASSERT_EQ(reg.setString(CU, "Key", "v", "1"), REG_OK);
    const std::string before = readFileBytes(rootFile("HKEY_CURRENT_USER.txt"));
    // This value alone is MaxFileBytes bytes, so with the header and record the saved file would
    // pass the limit and could not be read back.
    EXPECT_EQ(reg.setString(CU, "Key", "big", std::string(Registry::MaxFileBytes, 'a')), REG_IO_ERROR);
    EXPECT_TRUE(readFileBytes(rootFile("HKEY_CURRENT_USER.txt")) == before);   // 16 MiB is no message
    // The refused write left the root readable.
    EXPECT_EQ(reg.check(CU), REG_OK);
}

TEST_F(RegistryTest, UnusableFolderIsAnError)
{
    const std::string plainFile = dir.file("not-a-folder");
    ASSERT_TRUE(writeFileBytes(plainFile, "x"));
    // A regular file as the folder, a path below a regular file, and an empty folder string.
    for (const std::string& folder : {plainFile, plainFile + "/below", std::string()}) {
        SCOPED_TRACE(folder);
        Registry broken(folder);
        EXPECT_EQ(broken.createKey(CU, "A"), REG_IO_ERROR);
        EXPECT_EQ(broken.setString(CU, "A", "v", "x"), REG_IO_ERROR);
        EXPECT_FALSE(broken.keyExists(CU, "A"));
    }
    // None of the failed calls wrote into or replaced the regular file.
    EXPECT_EQ(readFileBytes(plainFile), "x");
}

TEST(RegistryFolder, ComesFromTheEnvironment)
{
    // Order of choice: TESSALY_REGISTRY_DIR as given, else XDG_CONFIG_HOME plus
    // "/tessaly/registry", else HOME plus "/.config/tessaly/registry".
    ScopedEnv dirVar("TESSALY_REGISTRY_DIR", "/tmp/reg-here");
    ScopedEnv xdgVar("XDG_CONFIG_HOME", "/tmp/xdg");
    ScopedEnv homeVar("HOME", "/tmp/home");
    EXPECT_EQ(Registry().folder(), "/tmp/reg-here");
    dirVar.set(std::nullopt);
    EXPECT_EQ(Registry().folder(), "/tmp/xdg/tessaly/registry");
    // A relative XDG_CONFIG_HOME is ignored, so the folder falls back to the one under HOME.
    xdgVar.set("relative");   // not a valid base folder
    EXPECT_EQ(Registry().folder(), "/tmp/home/.config/tessaly/registry");
}

} // namespace
