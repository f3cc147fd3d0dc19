#pragma once

#include <span>

#include "controls/geometry.h"

namespace pelorin::controls {

// The display scale the console's own pixel sizes (artwork, fonts, padding) are given at.
inline constexpr int kBaseDpi = 96;

// `pixels` at kBaseDpi, at `dpi`; halves round away from zero.
int ScaleToDpi(int pixels, int dpi);

// A length measured at `fromDpi`, at `toDpi`; halves round away from zero.
int ScaleBetweenDpis(int length, int fromDpi, int toDpi);

// A rectangle at `fromDpi`, at `toDpi`: each edge is scaled on its own, so that neighbours
// that touched still touch.
Rect ScaleRectBetweenDpis(const Rect& rect, int fromDpi, int toDpi);

// Of the sizes a picture was drawn at (ascending), the largest not above `wanted`: a picture
// shown at a size it was drawn at stays sharp. The smallest when all are above.
int PickDrawnSize(std::span<const int> drawnSizes, int wanted);

// Squeezing the console into a short screen: its client area keeps at least this share of its
// height. Below it the command buttons would be lower than their captions.
inline constexpr int kMinimumSqueezePercent = 60;

// The client height that makes a window of `windowHeight` (its client `clientHeight`) fit a
// work area of `workHeight`: the client as it is when it fits, never below the minimum share.
int FittedClientHeight(int clientHeight, int windowHeight, int workHeight);

// A child's rectangle in a client squeezed from `naturalHeight` to `fittedHeight`: its top and
// bottom edges move in proportion, so that order and touching edges are kept.
Rect SqueezeVertically(const Rect& rect, int fittedHeight, int naturalHeight);

}  // namespace pelorin::controls
