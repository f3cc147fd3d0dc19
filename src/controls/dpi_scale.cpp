/*
 * Integer scaling for display DPI and for short screens. Every scaling function goes through one
 * 64-bit multiply-divide that rounds halves away from zero, so lengths, rectangle edges and
 * squeezed child edges all round the same way. PickDrawnSize and FittedClientHeight choose a size
 * rather than scale one.
 */
#include "controls/dpi_scale.h"

#include <algorithm>
#include <cstdint>

namespace pelorin::controls {
namespace {

// value * numerator / denominator, halves away from zero; a zero denominator keeps the value.
int MultiplyDivide(int value, int numerator, int denominator) {
    if (denominator == 0) return value;
    // The product is widened to 64 bits so that value times numerator cannot overflow int before
    // the division.
    const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    const std::int64_t half = denominator / 2;
    // Example: 7 at 144 over 96 gives 1008 + 48 = 1056, and 1056 / 96 = 11 (10.5 rounded up). With
    // -7 it gives -1056 / 96 = -11, because integer division truncates toward zero.
    const std::int64_t rounded =
        product >= 0 ? (product + half) / denominator : (product - half) / denominator;
    return static_cast<int>(rounded);
}

}  // namespace

int ScaleToDpi(int pixels, int dpi) {
    return MultiplyDivide(pixels, dpi, kBaseDpi);
}

int ScaleBetweenDpis(int length, int fromDpi, int toDpi) {
    return MultiplyDivide(length, toDpi, fromDpi);
}

Rect ScaleRectBetweenDpis(const Rect& rect, int fromDpi, int toDpi) {
    return {ScaleBetweenDpis(rect.left, fromDpi, toDpi), ScaleBetweenDpis(rect.top, fromDpi, toDpi),
            ScaleBetweenDpis(rect.right, fromDpi, toDpi),
            ScaleBetweenDpis(rect.bottom, fromDpi, toDpi)};
}

int PickDrawnSize(std::span<const int> drawnSizes, int wanted) {
    int picked = drawnSizes.empty() ? wanted : drawnSizes.front();
    for (const int size : drawnSizes) {
        // The sizes are ascending, so the last one not above wanted is kept. With {16, 24, 32} and
        // wanted 28, picked ends at 24. An empty span returns wanted itself.
        if (size <= wanted) picked = size;
    }
    return picked;
}

int FittedClientHeight(int clientHeight, int windowHeight, int workHeight) {
    const int frameHeight = windowHeight - clientHeight;
    const int room = workHeight - frameHeight;
    const int lowest = MultiplyDivide(clientHeight, kMinimumSqueezePercent, 100);
    // Example: client 500, window 540, work 400 give frame 40, room 360 and lowest 300, so the
    // result is 360. The max keeps the upper bound from falling below lowest, which std::clamp
    // needs.
    return std::clamp(room, lowest, std::max(clientHeight, lowest));
}

Rect SqueezeVertically(const Rect& rect, int fittedHeight, int naturalHeight) {
    // Only the vertical edges move. Example: fitted 300 of natural 500 moves top 100 to 60 and
    // bottom 250 to 150.
    return {rect.left, MultiplyDivide(rect.top, fittedHeight, naturalHeight), rect.right,
            MultiplyDivide(rect.bottom, fittedHeight, naturalHeight)};
}

}  // namespace pelorin::controls
