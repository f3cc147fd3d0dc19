#pragma once

#include <windows.h>

#include "win/control.h"

namespace pelorin::controls {

// A group box of a dialog template painted as a thin blue-grey frame with rounded corners and
// a blue caption that interrupts the frame's top edge.
class RoundGroupBox : public win::Control {
public:
    static constexpr COLORREF kFrameColour = RGB(127, 157, 185);
    static constexpr COLORREF kCaptionColour = RGB(0, 72, 213);

    // The rounding of the frame's corners at 96 DPI.
    static constexpr int kCornerEllipse = 6;

    RoundGroupBox() = default;
    ~RoundGroupBox() override = default;

    // Paints the whole client area into `target` through an off-screen bitmap.
    void PaintTo(HDC target);
    // Rounds the frame's corners for `dpi` (96 until called); repaints.
    void SetDpi(int dpi);

protected:
    // The box paints its client area opaquely: clipping its siblings keeps that paint off the
    // controls inside it, which come earlier in the template and so lie above it.
    void OnAttach() override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnPaint();

private:
    bool customPaint = true;
    int cornerEllipse = kCornerEllipse;
};

}  // namespace pelorin::controls
