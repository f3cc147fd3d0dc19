/*
 * Paints a dialog-template group box itself. OnAttach adjusts its styles, HandleMessage sends
 * WM_PAINT and WM_PRINTCLIENT to PaintTo, and PaintTo builds the background, the rounded frame and
 * the caption in an off-screen bitmap before copying it to the target in one BitBlt. SetDpi
 * changes only the corner rounding and invalidates, so the next paint uses it. The frame's and the
 * caption's places come from the group-box geometry helpers, with the font's line height deciding
 * where the frame's top edge lies.
 */
#include "controls/round_group_box_win32.h"

#include <string>

#include "controls/dpi_scale.h"
#include "controls/group_box_geometry.h"
#include "win/rect.h"
#include "win/window_text.h"
#include "win/handles.h"

namespace pelorin::controls {
// Adds the clipping styles and drops WS_EX_TRANSPARENT, to match a box that fills its whole client
// area opaquely.
void RoundGroupBox::OnAttach() {
    const HWND window = Handle();
    ::SetWindowLongPtrW(window, GWL_STYLE,
                        ::GetWindowLongPtrW(window, GWL_STYLE) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    ::SetWindowLongPtrW(window, GWL_EXSTYLE,
                        ::GetWindowLongPtrW(window, GWL_EXSTYLE) & ~LONG_PTR{WS_EX_TRANSPARENT});
}

// With customPaint off, every message falls through to the default handling. WM_PRINTCLIENT draws
// into the DC the sender passes in wParam, so a printed copy matches the screen.
bool RoundGroupBox::HandleMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
    if (!customPaint) return false;
    switch (message) {
        case WM_PAINT:
            OnPaint();
            result = 0;
            return true;
        case WM_PRINTCLIENT:
            PaintTo(reinterpret_cast<HDC>(wParam));
            result = 0;
            return true;
        default:
            return false;
    }
}

// Always scaled from the 96-DPI constant, not from the current value, so repeated calls never
// compound. Invalidation happens only once a window exists; before that the value is just stored.
void RoundGroupBox::SetDpi(int dpi) {
    cornerEllipse = ScaleToDpi(kCornerEllipse, dpi);
    if (Handle()) ::InvalidateRect(Handle(), nullptr, TRUE);
}

// WM_PAINT and WM_PRINTCLIENT share one drawing path; only the DC differs.
void RoundGroupBox::OnPaint() {
    win::PaintDc paint(Handle());
    PaintTo(paint.Get());
}

void RoundGroupBox::PaintTo(HDC target) {
    const HWND window = Handle();
    RECT clientRect{};
    ::GetClientRect(window, &clientRect);
    const Rect client = win::FromRECT(clientRect);
    // Declared before the buffer's saved state, so that they are released after it is put back.
    const win::Pen pen(::CreatePen(PS_SOLID, 1, kFrameColour));
    // Everything is drawn into a bitmap of the client's size and copied out at the end, so the
    // fill never flickers on screen; if the bitmap cannot be made, nothing is drawn.
    win::OffscreenBuffer buffer(target, client.Width(), client.Height());
    if (!buffer.Valid()) return;
    const HDC dc = buffer.Get();
    win::ScopedDcState saved(dc);

    // The parent decides the background (the console answers with its white brush).
    auto background = reinterpret_cast<HBRUSH>(
        ::SendMessageW(::GetParent(window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                       reinterpret_cast<LPARAM>(window)));
    // A parent that does not answer WM_CTLCOLORSTATIC returns zero, and the button-face colour is
    // used then.
    if (!background) background = ::GetSysColorBrush(COLOR_BTNFACE);
    ::FillRect(dc, &clientRect, background);

    ::SelectObject(dc, pen.Get());
    ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
    // Without a font from WM_GETFONT the DC keeps its default font, and the metrics below measure
    // that one.
    if (const auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0))) {
        ::SelectObject(dc, font);
    }

    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    // The frame's top edge depends on the caption's line height, so the height goes into the
    // geometry.
    const Rect frame = GroupFrameRect(client, metrics.tmHeight);
    ::RoundRect(dc, frame.left, frame.top, frame.right, frame.bottom, cornerEllipse, cornerEllipse);

    const std::wstring caption = win::WideWindowText(window);
    ::SetTextColor(dc, kCaptionColour);
    // DT_CALCRECT only measures: it sets measured to the caption's extent within the bounds
    // without drawing, and that width and height then place the caption.
    RECT measured = win::ToRECT(GroupCaptionBounds(client));
    ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measured,
                DT_CALCRECT | DT_SINGLELINE);
    const Rect captionRect =
        GroupCaptionRect(client, measured.right - measured.left, measured.bottom - measured.top);
    // The strip around the caption is refilled with the background, cutting the frame's top edge
    // where the text sits.
    const RECT clear = win::ToRECT(GroupCaptionClearRect(captionRect));
    ::FillRect(dc, &clear, background);
    RECT textRect = win::ToRECT(captionRect);
    ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &textRect,
                DT_SINGLELINE | DT_LEFT | DT_TOP);

    ::BitBlt(target, 0, 0, client.Width(), client.Height(), dc, 0, 0, SRCCOPY);
}

}  // namespace pelorin::controls
