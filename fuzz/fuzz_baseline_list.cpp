// Fuzz target of a baseline's pre-defined file list: a fuzzed list is read and asked about
// files, a file is added and an entry removed, and every other line stays byte for byte.
//
// Input: a selector byte, the file name to test and add (up to a NUL), then the list.
#include "BaselineFiles.h"
#include "FuzzSupport.h"

#include <algorithm>

void fuzz::writeSeeds(const SeedSink& add)
{
    Sandbox& box = Sandbox::get();
    box.reset();
    box.mkdir("baseline");
    const std::string list = baseline_list_path(box.work(), "base");
    add(std::string(1, '\0') + "report.doc" + std::string(1, '\0'));
    AppendToBaselineList(list, "report.doc");
    add(std::string(1, '\1') + "report.txt" + std::string(1, '\0') + box.read("baseline/base.list"));
    AppendToBaselineList(list, "plan");
    AppendToBaselineList(list, "archive.tar.gz");
    add(std::string(1, '\2') + ".hidden" + std::string(1, '\0') + box.read("baseline/base.list"));
    box.reset();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Sandbox& box = fuzz::Sandbox::get();
    box.reset();
    box.mkdir("baseline");
    fuzz::Input in(data, size);
    const uint8_t selector = in.byte();
    const std::string fileName = in.text(64);
    const std::string before = in.rest();
    box.write("baseline/base.list", before);
    const std::string list = baseline_list_path(box.work(), "base");

    const std::vector<std::string> stems = read_baseline_list(list);
    FUZZ_CHECK(stems.size() <= fuzz::rawLines(before).size(), "more entries than lines");
    for (const std::string& stem : stems)
        FUZZ_CHECK(!stem.empty() && stem.find('\n') == std::string::npos && stem.back() != '\r',
                   "an entry is empty or keeps its line end");

    // The check-in test agrees with the entries read.
    const std::string stem = file_stem(fileName);
    const bool listed = std::find(stems.begin(), stems.end(), stem) != stems.end();
    const int in_list = IsFileInBaselineList(box.work(), "base", fileName);
    FUZZ_CHECK(in_list == (listed && !stem.empty() ? -2 : 0), "the list test disagrees with the entries read");
    FUZZ_CHECK(box.read("baseline/base.list") == before, "testing a file changed the list");

    // Adding: old bytes in front, the stem last; refused when listed.
    const int added = AppendToBaselineList(list, fileName);
    const std::string afterAdd = box.read("baseline/base.list");
    if (added == 0) {
        FUZZ_CHECK(!listed, "a listed stem was added again");
        FUZZ_CHECK(afterAdd.compare(0, before.size(), before) == 0, "adding a file changed the lines before it");
        const std::vector<std::string> now = read_baseline_list(list);
        FUZZ_CHECK(!now.empty() && now.back() == stem, "the added stem is not last");
        FUZZ_CHECK(IsFileInBaselineList(box.work(), "base", fileName) == kListed, "an added file is not in the list");
    } else {
        FUZZ_CHECK(afterAdd == before, "a refused addition changed the list");
        FUZZ_CHECK(added != kListed || listed, "an addition was refused as listed for a stem that is not");
    }

    // Removing an entry: exactly its lines go.
    const std::vector<std::string> now = read_baseline_list(list);
    if (!now.empty()) {
        const std::string gone = now[selector % now.size()];
        FUZZ_CHECK(RemoveFromBaselineList(list, gone) == 0, "removing an entry failed");
        std::vector<std::string> dropped;
        FUZZ_CHECK(fuzz::isLinesRemoved(afterAdd, box.read("baseline/base.list"), dropped) && !dropped.empty(),
                   "removing an entry changed more than whole lines");
        const std::vector<std::string> left = read_baseline_list(list);
        FUZZ_CHECK(std::find(left.begin(), left.end(), gone) == left.end(), "a removed entry is still listed");
    }
    box.expectOnly({"baseline/", "baseline/base.list", "baseline/base.list.lck"});
    return 0;
}
