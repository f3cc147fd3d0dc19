#include "dialogs/placement_rule.h"

#include <algorithm>

namespace pelorin::dialogs {
namespace {

int Fit(int start, int size, int low, int high) {
    // The far edge first, then the near one, so that the near edge wins when it cannot fit.
    start = std::min(start, high - size);
    return std::max(start, low);
}

}  // namespace

Point CentredOrigin(const Rect& anchor, int width, int height, const Rect& workArea) {
    const int x = anchor.left + (anchor.Width() - width) / 2;
    const int y = anchor.top + (anchor.Height() - height) / 2;
    return {Fit(x, width, workArea.left, workArea.right),
            Fit(y, height, workArea.top, workArea.bottom)};
}

}  // namespace pelorin::dialogs
