#pragma once

#include "core/rect.h"

namespace pelorin::controls {

// The drawing code's rectangles, in pixels.
using Rect = pelorin::Rect;

}  // namespace pelorin::controls
