// Images built from character art.
#include "Bitmap.h"

#include <stdexcept>

std::shared_ptr<const Bitmap> Bitmap::fromArt(int resourceId, std::span<const std::string_view> rows,
                                              std::initializer_list<std::pair<char, uint32_t>> palette,
                                              int bitsPerPixel)
{
    auto image = std::make_shared<Bitmap>();
    image->resourceId = resourceId;
    image->bitsPerPixel = bitsPerPixel;
    image->height = static_cast<int>(rows.size());
    // The first row sets the width. Every other row must match it, and the loop below throws if
    // one does not.
    image->width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    image->rgb.reserve(static_cast<size_t>(image->width * image->height * 3));
    for (const std::string_view row : rows) {
        if (static_cast<int>(row.size()) != image->width)
            throw std::invalid_argument("image rows differ in length");
        for (const char c : row) {
            uint32_t colour = 0;
            bool found = false;
            // The whole palette is scanned, so when a character appears twice the later colour
            // wins.
            for (const auto& [key, value] : palette) {
                if (key == c) {
                    colour = value;
                    found = true;
                }
            }
            if (!found)
                throw std::invalid_argument("image character without a colour");
            // The colour 0xRRGGBB is stored as three bytes in that order. For example, 0x00FF00
            // gives 00, FF, 00.
            image->rgb.push_back(static_cast<uint8_t>(colour >> 16));
            image->rgb.push_back(static_cast<uint8_t>(colour >> 8));
            image->rgb.push_back(static_cast<uint8_t>(colour));
        }
    }
    return image;
}

uint32_t Bitmap::pixel(int x, int y) const
{
    // Pixels are 3 bytes each, row by row. For width 16, x = 2 and y = 1, the red byte is at (16 +
    // 2) * 3 = 54. Coordinates are not checked.
    const size_t at = static_cast<size_t>((y * width + x) * 3);
    return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
}
