#pragma once

#include <windows.h>

#include "win/handles.h"

namespace pelorin::win {

// A bitmap of the program's resources at exactly width x height: as it is when it was drawn
// at that size, otherwise resampled with halftoning, which keeps lines and text smooth when
// shrinking. Null when the resource is missing or the size is empty.
Bitmap ResourceBitmapAt(int resourceId, int width, int height);

// A bitmap's width and height; zero for a null or foreign handle.
SIZE BitmapSize(HBITMAP bitmap);

}  // namespace pelorin::win
