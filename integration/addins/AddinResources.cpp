// The add-ins' button face, held under the number the add-in knows it by.
#include "AddinResources.h"

#include "AddinTraits.h"

HBITMAP loadAddinBitmap(int id)
{
    if (id != addinTraits().faceBitmap)
        return nullptr;
    // A 256-colour image.
    static const HBITMAP face = Bitmap::fromArt(addinTraits().faceBitmap, UpArrowArt,
                                     {{'.', 0xA6CAF0}, {'g', 0x008000}, {'G', 0x00C000}}, 8);
    return face;
}
