// The add-ins' button face: a green arrow pointing up on a light-blue ground, 16 by 16.
#pragma once
#include "Bitmap.h"

// The face under its resource number (201, or 203 in Estrel); null for another number.
HBITMAP loadAddinBitmap(int id);
