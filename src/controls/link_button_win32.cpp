/*
 * Implements the hyperlink-style button. It keeps its own UTF-8 copy of the caption and two bold
 * Arial fonts that SetDpi rebuilds. A hovering flag is set by mouse moves and cleared by
 * WM_MOUSELEAVE, and each change repaints at once. Draw paints into an offscreen buffer: the
 * parent's static background, the optional icon, and the caption, underlined while hovering. It
 * then copies the buffer onto the item. OnAttach reads the template's caption and makes the button
 * owner-drawn.
 */
#include "controls/link_button_win32.h"

#include "controls/dpi_scale.h"
#include "controls/hover_tracking_win32.h"
#include "controls/link_button_geometry.h"
#include "win/rect.h"
#include "win/window_text.h"
#include "win/text.h"

namespace pelorin::controls {
namespace {

// The caption font's cell height at 96 DPI.
constexpr int kFontHeight = 18;

HFONT CreateLinkFont(int height, bool underline) {
    return ::CreateFontW(height, 0, 0, 0, FW_BOLD, FALSE, underline ? TRUE : FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_CHARACTER_PRECIS, CLIP_CHARACTER_PRECIS,
                         DEFAULT_QUALITY, 0, L"Arial");
}

}  // namespace

LinkButton::LinkButton()
    : handCursor(static_cast<HCURSOR>(::LoadImageW(::GetModuleHandleW(nullptr),
                                                   MAKEINTRESOURCEW(kHandCursorId), IMAGE_CURSOR, 0,
                                                   0, LR_DEFAULTCOLOR))) {
    // The fonts exist at 96 DPI from construction, so Draw has them even if SetDpi is never
    // called.
    SetDpi(kBaseDpi);
}

void LinkButton::SetDpi(int dpi) {
    // Example: at 144 DPI the font height becomes 27 and the indent 60.
    fontHeight = ScaleToDpi(kFontHeight, dpi);
    textIndent = ScaleToDpi(kLinkTextIndent, dpi);
    // Each Reset replaces the old font. A failed CreateFontW leaves that font empty, and Draw then
    // keeps the context's own font.
    normalFont.Reset(CreateLinkFont(fontHeight, false));
    underlineFont.Reset(CreateLinkFont(fontHeight, true));
    if (Handle()) ::InvalidateRect(Handle(), nullptr, TRUE);
}

void LinkButton::OnAttach() {
    caption = win::WindowText(Handle());
    const LONG_PTR style = ::GetWindowLongPtrW(Handle(), GWL_STYLE);
    ::SetWindowLongPtrW(Handle(), GWL_STYLE, style | BS_OWNERDRAW);
}

void LinkButton::SetCaptionColor(COLORREF color) {
    captionColor = color;
    if (Handle()) ::InvalidateRect(Handle(), nullptr, TRUE);
}

void LinkButton::SetText(std::string_view newText) {
    caption.assign(newText);
    // The caption copy is always updated; the window text is updated only while a window is
    // attached.
    if (Handle()) ::SetWindowTextW(Handle(), win::Widen(newText).c_str());
}

bool LinkButton::HandleMessage(UINT message, WPARAM, LPARAM, LRESULT& result) {
    switch (message) {
        case WM_SETCURSOR:
            // Without the hand cursor, the message is left to the standard processing.
            if (!OnSetCursor()) return false;
            result = TRUE;
            return true;
        case WM_MOUSEMOVE:
            // The standard button processing still follows (press and release tracking).
            OnMouseMove();
            return false;
        case WM_MOUSELEAVE:
            if (!OnMouseLeave()) return false;
            result = 1;
            return true;
        default:
            return false;
    }
}

bool LinkButton::OnSetCursor() {
    if (!handCursor) return false;
    ::SetCursor(handCursor.Get());
    return true;
}

void LinkButton::OnMouseMove() {
    // Only the first move after entering repaints and asks for WM_MOUSELEAVE; later moves return
    // at once.
    if (hovering) return;
    hovering = true;
    RepaintNow(Handle());
    RequestMouseLeave(Handle());
}

bool LinkButton::OnMouseLeave() {
    // A leave that arrives without a hover is left to the standard processing.
    if (!hovering) return false;
    hovering = false;
    RepaintNow(Handle());
    return true;
}

void LinkButton::Draw(const DRAWITEMSTRUCT& item) {
    const Rect itemRect = win::FromRECT(item.rcItem);
    // Drawn at the buffer's origin and copied to the item's top-left.
    const Rect r = itemRect.Offset(-itemRect.left, -itemRect.top);
    win::OffscreenBuffer buffer(item.hDC, r.Width(), r.Height());
    // If the buffer cannot be made, nothing is drawn for this item.
    if (!buffer.Valid()) return;
    const HDC dc = buffer.Get();
    {
        win::ScopedDcState saved(dc);
        const HWND window = Handle();
        // The brush comes from the parent's WM_CTLCOLORSTATIC answer, so the link shares the
        // background of the dialog's static controls. A null answer falls back to the button face
        // colour.
        const auto background = reinterpret_cast<HBRUSH>(
            ::SendMessageW(::GetParent(window), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(window)));
        const RECT fill = win::ToRECT(r);
        ::FillRect(dc, &fill, background ? background : ::GetSysColorBrush(COLOR_BTNFACE));

        if (icon) {
            ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon.Get()), 0, r.left + 2,
                         r.top + 2, iconWidth, iconHeight, DST_ICON | DSS_NORMAL);
        }

        // A font that could not be made leaves the context's own in use.
        const win::Font& font = hovering ? underlineFont : normalFont;
        if (font) ::SelectObject(dc, font.Get());
        ::SetBkMode(dc, TRANSPARENT);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc, &metrics);
        // The caption is centred by the tmHeight of the font actually selected, not by fontHeight.
        const Rect text = LinkTextRect(r, iconWidth, metrics.tmHeight, textIndent);
        ::SetTextColor(dc, captionColor);
        const std::wstring wide = win::Widen(caption);
        const bool disabled = (item.itemState & ODS_DISABLED) != 0;
        ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(wide.c_str()),
                     static_cast<WPARAM>(wide.size()), text.left, text.top, r.Width(), r.Height(),
                     DST_PREFIXTEXT | (disabled ? DSS_DISABLED : DSS_NORMAL));
    }
    // The finished row is copied onto the item's DC in one step.
    buffer.CopyTo(item.hDC, itemRect.left, itemRect.top);
}

}  // namespace pelorin::controls
