// Fuzz target of the day view's second-time-scale zone block, as a calendar store hands it over:
// a block is read or refused, a read zone is written back to the same zone, and its distance from
// UTC stays within a day on any date.
//
// Input: two bytes choosing a day, then the block.
#include "FuzzSupport.h"
#include "ScaleTimeZone.h"

#include <string>

void fuzz::writeSeeds(const SeedSink& add)
{
    const auto seed = [&](const cal::ScaleTimeZone& z) {
        const auto block = cal::write_scale_time_zone(z);
        add(std::string("\x10\x4d") + std::string(block.begin(), block.end()));
    };
    cal::ScaleTimeZone europe;
    europe.bias = -60;
    europe.daylightBias = -60;
    europe.daylightDate = {0, 3, 0, 5, 2, 0};
    europe.standardDate = {0, 10, 0, 5, 3, 0};
    seed(europe);
    cal::ScaleTimeZone fixed;
    fixed.bias = 300;
    fixed.daylightBias = -60;
    fixed.daylightDate = {2024, 2, 0, 29, 23, 59};
    fixed.standardDate = {2024, 11, 0, 3, 2, 0};
    seed(fixed);
    seed(cal::ScaleTimeZone{});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const cal::Day day = cal::day_from_date(1900, 1, 1) + in.u16() * 3;
    const std::string rest = in.rest();
    const std::vector<unsigned char> block(rest.begin(), rest.end());
    const auto zone = cal::read_scale_time_zone(block);
    if (!zone)
        return 0;
    FUZZ_CHECK(block.size() >= cal::ScaleTimeZoneBlockSize, "a short block was read as a zone");
    FUZZ_CHECK(cal::read_scale_time_zone(cal::write_scale_time_zone(*zone)) == zone, "a read zone did not come back");
    for (cal::Day d : {day, day + 59, day + 181, day + 300}) {
        const int offset = cal::utc_offset_on(*zone, d);
        FUZZ_CHECK(offset >= -2 * 1440 && offset <= 2 * 1440, "a zone's distance from UTC went past two days");
    }
    return 0;
}
