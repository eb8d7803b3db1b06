// What every fuzz target shares: a private work folder, property checks and writing its seeds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fuzz {

// Stops the run with a message: libFuzzer then keeps the input that broke the property.
[[noreturn]] void fail(const char* file, int line, const std::string& what);

#define FUZZ_CHECK(condition, what)                                    \
    do {                                                               \
        if (!(condition))                                              \
            ::fuzz::fail(__FILE__, __LINE__, std::string(what));       \
    } while (0)

// The folder a target works in: <root>/work, where <root> is a fresh folder under $TMPDIR that
// holds nothing else.
class Sandbox {
public:
    static Sandbox& get();

    const std::string& work() const { return m_work; }
    std::string path(const std::string& name) const { return m_work + "/" + name; }

    // Empties the work folder (the folder itself stays).
    void reset();
    void write(const std::string& name, const std::string& bytes) const;
    void write(const std::string& name, const uint8_t* data, size_t size) const;
    // The file's bytes; empty when it is missing.
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    void mkdir(const std::string& name) const;

    // Checks that the root holds only the work folder and that every entry below the work
    // folder (as "name" or "folder/name") is one of `allowed`, or lies inside a folder whose
    // name ends in '/' in `allowed`.
    void expectOnly(const std::vector<std::string>& allowed) const;

private:
    Sandbox();
    ~Sandbox();
    std::string m_root;
    std::string m_work;
};

// Reads the fuzzer's input front to back; past its end every read gives zeros or empty text.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t byte();
    uint16_t u16();
    uint32_t u32();
    // The next `n` bytes (fewer at the end).
    std::string bytes(size_t n);
    // Text up to the next NUL byte or at most max bytes.
    std::string text(size_t max);
    std::string rest();
    size_t left() const { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// One line of a file as it is on disk, line end ('\n') included.
std::vector<std::string> rawLines(const std::string& bytes);
// True when `after` is `before` with some whole lines left out (in order); `dropped` gets them.
bool isLinesRemoved(const std::string& before, const std::string& after, std::vector<std::string>& dropped);

// Written by each target: its seeds, made with the project's own writers. Each call of `add`
// is one seed input.
using SeedSink = std::function<void(const std::string& bytes)>;
void writeSeeds(const SeedSink& add);

}  // namespace fuzz
