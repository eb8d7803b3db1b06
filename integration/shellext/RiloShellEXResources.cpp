// RiloShellEX's images: a green arrow pointing up on white, and a blue disc, 16 by 16.
#include "RiloShellEXResources.h"

namespace {
// The bitmap is made once, on the first request, and the same handle is returned every time after.
// Nothing here frees it.
HBITMAP submitImage()
{
    // fromArt turns rows of characters into pixels, each character choosing its color from the map
    // given with it.
    static const HBITMAP image = Bitmap::fromArt(IDB_SUBMIT, UpArrowArt,
                                                 {{'.', 0xFFFFFF}, {'g', 0x007A1F}, {'G', 0x22B04A}});
    return image;
}

HBITMAP openImage()
{
    static const HBITMAP image = Bitmap::fromArt(IDB_OPEN,
                                                 {
                                                     "................",
                                                     ".....bbbbbb.....",
                                                     "...bbBBBBBBbb...",
                                                     "..bBBBBBBBBBBb..",
                                                     "..bBBLLBBBBBBb..",
                                                     ".bBBLLBBBBBBBBb.",
                                                     ".bBBLBBBBBBBBBb.",
                                                     ".bBBBBBBBBBBBBb.",
                                                     ".bBBBBBBBBBBBBb.",
                                                     ".bBBBBBBBBBBBBb.",
                                                     ".bBBBBBBBBBBBBb.",
                                                     "..bBBBBBBBBBBb..",
                                                     "..bBBBBBBBBBBb..",
                                                     "...bbBBBBBBbb...",
                                                     ".....bbbbbb.....",
                                                     "................",
                                                 },
                                                 {{'.', 0xFFFFFF}, {'b', 0x0B3D91}, {'B', 0x1E64D2}, {'L', 0x8FB8F0}});
    return image;
}

// This is the lookup table for loadLibraryBitmap. Any number not listed here, such as
// IDB_OPEN_OWNERDRAW, yields null.
const BitmapResource Resources[] = {
    {IDB_SUBMIT, submitImage},
    {IDB_OPEN, openImage},
};
}  // namespace

// A linear search through the table, returning the first entry whose number matches.
HBITMAP loadLibraryBitmap(int id)
{
    for (const BitmapResource& resource : Resources) {
        // make() runs on every request, but each maker returns its cached static handle, so no new
        // bitmap is built.
        if (resource.id == id)
            return resource.make();
    }
    return nullptr;
}
