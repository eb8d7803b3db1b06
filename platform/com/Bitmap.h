// Small images passed between components: menu-item images and button faces.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct Bitmap {
    int resourceId = 0;        // the number the image is known by in its library
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;
    std::vector<uint8_t> rgb;  // width * height * 3 bytes, rows from the top

    // Builds an image from rows of characters, each character looked up in `palette`
    // ("c RRGGBB" entries, one per character used).
    static std::shared_ptr<const Bitmap> fromArt(int resourceId, std::initializer_list<std::string_view> rows,
                                                 std::initializer_list<std::pair<char, uint32_t>> palette);
    uint32_t pixel(int x, int y) const;   // 0xRRGGBB
};

using HBITMAP = std::shared_ptr<const Bitmap>;

// The images a library holds, by number, as a host or the library itself loads them.
struct BitmapResource {
    int id;
    HBITMAP (*make)();
};
