#pragma once

// Which rows of a list differ between two pictures of it: the pane's picture tests, in
// process and from outside, compare what is on screen with a full repaint row by row.

#include <vector>

namespace pelorin::testing {

// The indexes of the rows, `rowHeight` pixels tall from the top of a `width` x `height`
// picture, in which `samePixel(x, y)` is false somewhere. None when rowHeight is not positive.
template <typename SamePixel>
std::vector<int> DifferingRows(int width, int height, int rowHeight, SamePixel samePixel) {
    std::vector<int> rows;
    for (int top = 0; rowHeight > 0 && top < height; top += rowHeight) {
        bool same = true;
        for (int y = top; same && y < top + rowHeight && y < height; ++y) {
            for (int x = 0; same && x < width; ++x) same = samePixel(x, y);
        }
        if (!same) rows.push_back(top / rowHeight);
    }
    return rows;
}

}  // namespace pelorin::testing
