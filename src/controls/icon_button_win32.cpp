#include "controls/icon_button_win32.h"

#include <string>

#include "controls/hover_tracking_win32.h"
#include "controls/icon_button_geometry.h"
#include "win/rect.h"
#include "win/window_text.h"

namespace pelorin::controls {
namespace {

constexpr LONG_PTR kAttachStyle = BS_OWNERDRAW | BS_ICON | BS_LEFT | BS_VCENTER;
constexpr int kPushButtonPart = 1;  // BP_PUSHBUTTON

}  // namespace

bool IconButton::SetIcon(int resourceId, int width, int height) {
    icon.Reset(
        static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId),
                                        IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
    if (!icon) return false;
    iconWidth = width;
    iconHeight = height;
    return true;
}

void IconButton::OnAttach() {
    const LONG_PTR style = ::GetWindowLongPtrW(Handle(), GWL_STYLE);
    isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    ::SetWindowLongPtrW(Handle(), GWL_STYLE, style | kAttachStyle);
}

bool IconButton::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_GETDLGCODE:
            // An owner-drawn button answers as no push button at all, and the dialog then sends
            // Enter to its default button (OK) even while Cancel has the focus.
            result = DLGC_BUTTON | (isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
            return true;
        case BM_SETSTYLE:
            // The dialog moves the default to the push button with the focus; the standard
            // procedure would turn this one back into a plain push button, no longer drawn here.
            isDefault = (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            if (lParam != 0) ::InvalidateRect(Handle(), nullptr, TRUE);
            result = 0;
            return true;
        case WM_MOUSEMOVE:
            // Consumed: the standard button never sees mouse moves, so it does no hot
            // tracking of its own.
            result = OnMouseMove();
            return true;
        case WM_MOUSELEAVE:
            result = OnMouseLeave();
            return true;
        default:
            return false;
    }
}

LRESULT IconButton::OnMouseMove() {
    if (!hovering) {
        hovering = true;
        RepaintNow(Handle());
        RequestMouseLeave(Handle());
    }
    return 0;
}

LRESULT IconButton::OnMouseLeave() {
    if (hovering) {
        hovering = false;
        RepaintNow(Handle());
    }
    return 1;
}

void IconButton::DrawFrame(HDC dc, const RECT& rect, UINT itemState) {
    if (ThemeLibraryState() == 1) {
        theme.handle = ThemeOpen(Handle(), L"BUTTON");
        if (theme.handle) {
            const ButtonItemState state{(itemState & ODS_DISABLED) != 0,
                                        (itemState & ODS_SELECTED) != 0,
                                        (itemState & ODS_FOCUS) != 0};
            ThemeDrawBackground(theme.handle, dc, kPushButtonPart,
                                static_cast<int>(ThemeStateFor(state, hovering)), rect);
            // A handle whose closing fails stays; the next pass opens a new one.
            if (SUCCEEDED(ThemeClose(theme.handle))) theme.handle = nullptr;
            return;
        }
    }
    UINT frame = DFCS_BUTTONPUSH;
    if (itemState & ODS_SELECTED) frame |= DFCS_PUSHED;
    if (::GetWindowLongPtrW(Handle(), GWL_STYLE) & BS_FLAT) frame |= DFCS_FLAT;
    RECT classic = rect;
    ::DrawFrameControl(dc, &classic, DFC_BUTTON, frame);
}

void IconButton::Draw(const DRAWITEMSTRUCT& item) {
    const HDC dc = item.hDC;
    const RECT& rect = item.rcItem;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const bool disabled = (item.itemState & ODS_DISABLED) != 0;
    win::ScopedDcState saved(dc);

    // The face colour first, so that the corners outside a rounded themed shape show it.
    ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_BTNFACE));
    DrawFrame(dc, rect, item.itemState);

    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    ::SetBkMode(dc, TRANSPARENT);

    const auto style = static_cast<unsigned>(::GetWindowLongPtrW(Handle(), GWL_STYLE));
    const Rect iconRect =
        IconRect(win::FromRECT(rect), style, static_cast<bool>(icon), iconWidth, iconHeight);
    if (icon) {
        const Rect at = PressedOffset(iconRect, selected);
        ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon.Get()), 0, at.left, at.top,
                     iconWidth, iconHeight, DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL));
    }

    const std::wstring caption = win::WideWindowText(Handle());
    const Rect bounds = TextBounds(win::FromRECT(rect), style, iconRect);
    RECT measured = win::ToRECT(bounds);
    ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &measured,
                DT_CALCRECT | DT_SINGLELINE);
    const Rect text =
        PressedOffset(TextRect(bounds, style, iconRect, measured.right - measured.left,
                               measured.bottom - measured.top),
                      selected);
    ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(caption.c_str()),
                 static_cast<WPARAM>(caption.size()), text.left, text.top, text.Width(),
                 text.Height(), DST_PREFIXTEXT | (disabled ? DSS_DISABLED : DSS_NORMAL));

    if (item.itemState & ODS_FOCUS) {
        RECT focus = rect;
        ::InflateRect(&focus, -2 * ::GetSystemMetrics(SM_CXEDGE),
                      -2 * ::GetSystemMetrics(SM_CYEDGE));
        ::DrawFocusRect(dc, &focus);
    }
}

}  // namespace pelorin::controls
