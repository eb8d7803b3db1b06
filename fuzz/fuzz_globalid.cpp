// Fuzz target of the revision counter file globalid: fuzzed bytes are read, repaired, advanced
// and written, and only the four bytes of the counter ever change.
//
// Input: a byte saying how many numbers to hand out, then the file.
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
    int32_t counter = 0;
    create_global_id(path, counter);
    add(std::string(1, '\1') + box.read("globalid"));
    with_revision_counter(path, [](int32_t& c) { c += 41; return 0; });
    add(std::string(1, '\3') + box.read("globalid"));
    WriteGlobalId(path, 2147483000);
    add(std::string(1, '\2') + box.read("globalid"));
    box.reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::Sandbox::get();
    box.reset();
    fuzz::Input in(data, size);
    const int take = in.byte() % 4;
    const std::string before = in.rest();
    box.write("globalid", before);
    const std::string path = box.path("globalid");
    const bool whole = before.size() >= 4;

    int32_t counter = -12345;
    const int read = ReadGlobalId(path, counter);
    FUZZ_CHECK(whole ? read == 0 && counter == counterIn(before) : read != 0 && counter == -12345,
               "reading the counter gave the wrong result");
    FUZZ_CHECK(box.read("globalid") == before, "reading the counter changed the file");

    // Creating at start: a usable counter is kept, anything else becomes 1; the rest stays.
    int32_t created = 0;
    FUZZ_CHECK(create_global_id(path, created) == 0, "creating the counter failed");
    const std::string afterCreate = box.read("globalid");
    const bool usable = whole && counterIn(before) >= 1;
    FUZZ_CHECK(created == (usable ? counterIn(before) : 1), "creating the counter gave the wrong value");
    FUZZ_CHECK(afterCreate.size() == std::max<size_t>(before.size(), 4) && counterIn(afterCreate) == created &&
                   afterCreate.compare(4, std::string::npos, before, std::min<size_t>(4, before.size())) == 0,
               "creating the counter changed bytes past it");

    // Handing out numbers: the counter grows by exactly what was taken.
    int32_t first = 0;
    const int rc = with_revision_counter(path, [&](int32_t& c) {
        first = c;
        if (c > INT32_MAX - take)
            return -1;
        c += take;
        return 0;
    });
    const std::string afterTake = box.read("globalid");
    if (rc == 0)
        FUZZ_CHECK(first == created && counterIn(afterTake) == created + take, "the counter did not grow by what was taken");
    FUZZ_CHECK(afterTake.size() == afterCreate.size() && afterTake.compare(4, std::string::npos, afterCreate, 4) == 0,
               "handing out numbers changed bytes past the counter");
    box.expectOnly({"globalid"});
    return 0;
}
