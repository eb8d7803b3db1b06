// The images RiloShellEX carries, by resource number.
#pragma once
#include "Bitmap.h"

enum : int {
    IDB_OPEN_OWNERDRAW = 205,   // not held by the library
    IDB_SUBMIT = 206,
    IDB_OPEN = 207,
};

// The image with this number, or null when the library holds none.
HBITMAP loadLibraryBitmap(int id);
