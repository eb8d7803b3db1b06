// Fuzz target of the revision counter file globalid: fuzzed bytes are read, repaired, advanced
// and written, and only the four bytes of the counter ever change.
//
// Input: a byte saying how many numbers to hand out (its low two bits) and what the stores hold
// (the rest), then the file.
#include "FuzzSupport.h"
#include "RevisionCounter.h"

namespace {

int32_t counterIn(const std::string& bytes)
{
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = u << 8 | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return static_cast<int32_t>(u);
}

}  // namespace

void fuzz::writeSeeds(const SeedSink& add)
{
    Sandbox& box = Sandbox::get();
    box.reset();
    const std::string path = box.path("globalid");
    create_global_id(path, {});
    add(std::string(1, '\1') + box.read("globalid"));
    with_revision_counter(path, [](int32_t& c) { c += 41; return 0; });
    add(std::string(1, '\3') + box.read("globalid"));
    WriteGlobalId(path, 2147483000);
    add(std::string(1, '\2') + box.read("globalid"));
    WriteGlobalId(path, 0);   // damaged, beside stores that hold up to 1000
    add(std::string(1, '\5') + box.read("globalid"));
    box.reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::Sandbox::get();
    box.reset();
    fuzz::Input in(data, size);
    const uint8_t first = in.byte();
    const int take = first % 4;
    // The highest revision the stores hold, for a counter that is repaired.
    constexpr int32_t kStored[] = {0, 1000, INT32_MAX};
    const int32_t stored = kStored[(first / 4) % 3];
    const std::string before = in.rest();
    box.write("globalid", before);
    const std::string path = box.path("globalid");
    const bool whole = before.size() >= 4;

    int32_t counter = -12345;
    const int read = ReadGlobalId(path, counter);
    FUZZ_CHECK(whole ? read == 0 && counter == counterIn(before) : read != 0 && counter == -12345,
               "reading the counter gave the wrong result");
    FUZZ_CHECK(box.read("globalid") == before, "reading the counter changed the file");

    // Creating at start: a usable counter is kept; anything else goes on past the stored
    // revisions, and only an empty file beside no stored version is no damage. The rest stays.
    const CounterStart start = create_global_id(path, [stored](int32_t& highest) {
        highest = stored;
        return 0;
    });
    FUZZ_CHECK(start.error == 0, "creating the counter failed");
    const int32_t created = start.counter;
    const std::string afterCreate = box.read("globalid");
    const bool usable = whole && counterIn(before) >= 1;
    const int32_t repaired = stored == INT32_MAX ? INT32_MAX : stored + 1;
    FUZZ_CHECK(created == (usable ? counterIn(before) : repaired), "creating the counter gave the wrong value");
    FUZZ_CHECK(start.damaged == (!usable && !(before.empty() && stored == 0)),
               "creating the counter misjudged the damage");
    FUZZ_CHECK(afterCreate.size() == std::max<size_t>(before.size(), 4) && counterIn(afterCreate) == created &&
                   afterCreate.compare(4, std::string::npos, before, std::min<size_t>(4, before.size())) == 0,
               "creating the counter changed bytes past it");

    // Handing out numbers: the counter grows by exactly what was taken.
    int32_t given = 0;
    const int rc = with_revision_counter(path, [&](int32_t& c) {
        given = c;
        if (c > INT32_MAX - take)
            return -1;
        c += take;
        return 0;
    });
    const std::string afterTake = box.read("globalid");
    if (rc == 0)
        FUZZ_CHECK(given == created && counterIn(afterTake) == created + take, "the counter did not grow by what was taken");
    FUZZ_CHECK(afterTake.size() == afterCreate.size() && afterTake.compare(4, std::string::npos, afterCreate, 4) == 0,
               "handing out numbers changed bytes past the counter");
    box.expectOnly({"globalid"});
    return 0;
}
