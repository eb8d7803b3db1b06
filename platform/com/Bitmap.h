// Small images passed between components: menu-item images and button faces.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

struct Bitmap {
    int resourceId = 0;        // the number the image is known by in its library
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;
    std::vector<uint8_t> rgb;  // width * height * 3 bytes, rows from the top

    // Builds an image from rows of characters, each character looked up in `palette`; the
    // colour depth is what the image is said to have. Images are made here, in the shared
    // library, so one may outlive the component library that asked for it.
    static std::shared_ptr<const Bitmap> fromArt(int resourceId, std::span<const std::string_view> rows,
                                                 std::initializer_list<std::pair<char, uint32_t>> palette,
                                                 int bitsPerPixel = 24);
    static std::shared_ptr<const Bitmap> fromArt(int resourceId, std::initializer_list<std::string_view> rows,
                                                 std::initializer_list<std::pair<char, uint32_t>> palette,
                                                 int bitsPerPixel = 24)
    {
        return fromArt(resourceId, std::span<const std::string_view>(rows.begin(), rows.size()), palette,
                       bitsPerPixel);
    }
    uint32_t pixel(int x, int y) const;   // 0xRRGGBB
};

using HBITMAP = std::shared_ptr<const Bitmap>;

// The green arrow pointing up that both the context-menu handler and the add-ins show:
// '.' the ground, 'g' the outline, 'G' the arrow.
inline constexpr std::string_view UpArrowArt[] = {
    "................", ".......gg.......", "......gGGg......", ".....gGGGGg.....",
    "....gGGGGGGg....", "...gGGGGGGGGg...", "..gGGGGGGGGGGg..", ".ggggGGGGGGgggg.",
    "....gGGGGGGg....", "....gGGGGGGg....", "....gGGGGGGg....", "....gGGGGGGg....",
    "....gGGGGGGg....", "....gGGGGGGg....", "....gggggggg....", "................",
};

// The images a library holds, by number, as a host or the library itself loads them.
struct BitmapResource {
    int id;
    HBITMAP (*make)();
};
