#include "controls/resizable_dialog_win32.h"

#include <windowsx.h>

#include <optional>

#include "win/child_windows.h"
#include "win/dpi.h"
#include "win/rect.h"

namespace pelorin::controls {
namespace {

const LayoutEntry kNoLayout[] = {kLayoutEnd};

// Posted to itself when a move asked for less than the smallest size: the size it kept is
// given again, so that a window manager that already drew the smaller frame draws it anew.
constexpr UINT kReassertSizeMessage = WM_APP + 40;

// The scales a display can be set to, 50 % to 500 %.
constexpr int kLowestDpi = 48;
constexpr int kHighestDpi = 480;

// The control's window rectangle in the dialog's client coordinates.
std::optional<Rect> ControlRect(HWND dialog, int id) {
    const HWND control = ::GetDlgItem(dialog, id);
    if (!control) return std::nullopt;
    return win::ChildRectIn(dialog, control);
}

}  // namespace

const LayoutEntry* ResizableDialog::GetLayoutTable() const {
    return kNoLayout;
}

void ResizableDialog::InitLayout(bool recordMinSize, DWORD requiredStyle) {
    const HWND dialog = Handle();
    const LONG_PTR style = ::GetWindowLongPtrW(dialog, GWL_STYLE);
    if ((style & static_cast<LONG_PTR>(requiredStyle)) != static_cast<LONG_PTR>(requiredStyle)) {
        ::SetWindowLongPtrW(dialog, GWL_STYLE, style | static_cast<LONG_PTR>(requiredStyle));
        // A sizing frame added after creation needs the frame recomputed before the client
        // area is recorded, or the first resize would shift everything by the border width.
        ::SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    items.clear();
    unscaled.reset();
    minClientWidth = minClientHeight = -1;

    RECT client{};
    ::GetClientRect(dialog, &client);
    recordedClientWidth = client.right;
    recordedClientHeight = client.bottom;

    if (recordMinSize) {
        minClientWidth = recordedClientWidth;
        minClientHeight = recordedClientHeight;
    }

    items = RecordLayout(GetLayoutTable(), [dialog](int id) { return ControlRect(dialog, id); });

    win::TakeOverDpiChanges(dialog);
    dpi = win::WindowDpi(dialog);
}

bool ResizableDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_SIZE:
            OnSize(static_cast<UINT>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            break;
        case WM_GETMINMAXINFO:
            OnGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
            break;
        case WM_WINDOWPOSCHANGING: {
            const auto& position = *reinterpret_cast<const WINDOWPOS*>(lParam);
            const SIZE smallest = MinTrackSize();
            if (!(position.flags & SWP_NOSIZE) && smallest.cx != -1 && !::IsIconic(Handle()) &&
                (position.cx < smallest.cx || position.cy < smallest.cy)) {
                ::PostMessageW(Handle(), kReassertSizeMessage, 0, 0);
            }
            break;
        }
        case win::kDpiChangedMessage:
            OnDpiChangedMessage(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            result = 0;
            return true;
        case kReassertSizeMessage: {
            RECT window{};
            ::GetWindowRect(Handle(), &window);
            const int width = window.right - window.left;
            const int height = window.bottom - window.top;
            constexpr UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
            ::SetWindowPos(Handle(), nullptr, 0, 0, width, height + 1, flags);
            ::SetWindowPos(Handle(), nullptr, 0, 0, width, height, flags);
            result = 0;
            return true;
        }
        default:
            break;
    }
    // The dialog manager's own processing of the other messages still runs.
    result = 0;
    return false;
}

void ResizableDialog::OnSize(UINT type, int cx, int cy) {
    if (ArrangesOnSize(type)) ArrangeControls(cx, cy);
}

SIZE ResizableDialog::MinTrackSize() const {
    if (minClientWidth == -1 || minClientHeight == -1) return {-1, -1};
    RECT window{};
    RECT client{};
    const HWND dialog = Handle();
    if (dialog && !::IsIconic(dialog) && ::GetWindowRect(dialog, &window) &&
        ::GetClientRect(dialog, &client) && client.right > 0 && client.bottom > 0) {
        frame = {(window.right - window.left) - client.right,
                 (window.bottom - window.top) - client.bottom};
    }
    return {minClientWidth + frame.cx, minClientHeight + frame.cy};
}

void ResizableDialog::OnGetMinMaxInfo(MINMAXINFO& info) const {
    const SIZE smallest = MinTrackSize();
    if (smallest.cx != -1) {
        info.ptMinTrackSize.x = smallest.cx;
        info.ptMinTrackSize.y = smallest.cy;
    }
}

namespace {

void ShiftRect(Rect& rect, int below, int height) {
    if (rect.top < below) return;
    rect.top += height;
    rect.bottom += height;
}

}  // namespace

void ResizableDialog::ShiftBelow(int below, int height) {
    for (LayoutItem& item : items) ShiftRect(item.rect, below, height);
    recordedClientHeight += height;
    if (minClientHeight != -1) minClientHeight += height;
    // The first DPI's record is what later changes scale from: it gets the band at its scale.
    if (unscaled) {
        const int baseBelow = ScaleBetweenDpis(below, dpi, unscaled->dpi);
        const int baseHeight = ScaleBetweenDpis(height, dpi, unscaled->dpi);
        for (LayoutItem& item : unscaled->items) ShiftRect(item.rect, baseBelow, baseHeight);
        for (auto& [child, rect] : unscaled->children) ShiftRect(rect, baseBelow, baseHeight);
        unscaled->client.cy += baseHeight;
        if (unscaled->minClient.cy != -1) unscaled->minClient.cy += baseHeight;
    }
    PlaceEveryChild([below, height](HWND, const Rect& current) {
        Rect moved = current;
        ShiftRect(moved, below, height);
        return moved;
    });
    // A maximised window keeps its size: the stretching controls give up the room, and the
    // size it is restored to grows instead.
    if (::IsZoomed(Handle())) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        if (::IsWindowVisible(Handle()) && ::GetWindowPlacement(Handle(), &placement)) {
            placement.rcNormalPosition.bottom += height;
            ::SetWindowPlacement(Handle(), &placement);
        }
        RECT client{};
        ::GetClientRect(Handle(), &client);
        ArrangeControls(client.right, client.bottom);
        return;
    }
    RECT window{};
    ::GetWindowRect(Handle(), &window);
    ::SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left,
                   window.bottom - window.top + height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ResizableDialog::PlaceEveryChild(const std::function<Rect(HWND, const Rect&)>& place) {
    const HWND dialog = Handle();
    for (const HWND child : win::ChildWindows(dialog)) {
        const Rect r = place(child, win::ChildRectIn(dialog, child));
        ::SetWindowPos(child, nullptr, r.left, r.top, r.Width(), r.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void ResizableDialog::OnDpiChangedMessage(int newDpi, const RECT* suggested) {
    // Any process may send the message: a DPI outside the scales a display can have would
    // shrink every length to nothing or grow it past what a list row holds, and is ignored.
    if (newDpi < kLowestDpi || newDpi > kHighestDpi) return;
    // Read first: from another process the pointer is that process's address, and a fault
    // reading it must come before anything has been scaled.
    const std::optional<RECT> target = suggested ? std::optional<RECT>(*suggested) : std::nullopt;
    const HWND dialog = Handle();
    const int oldDpi = dpi;
    const bool scaled = newDpi != oldDpi;
    if (scaled) {
        dpi = newDpi;
        ScaleLayout(oldDpi, newDpi);
        ScaleDialogFont(newDpi);
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (target && ::IsIconic(dialog) && ::GetWindowPlacement(dialog, &placement)) {
        // Minimised, the window is restored to its normal rectangle, not the icon's.
        placement.rcNormalPosition = *target;
        ::SetWindowPlacement(dialog, &placement);
    } else if (target) {
        ::SetWindowPos(dialog, nullptr, target->left, target->top, target->right - target->left,
                       target->bottom - target->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!scaled) return;
    // The table controls follow the client as it is now, also when the size did not change.
    RECT client{};
    if (!::IsIconic(dialog) && ::GetClientRect(dialog, &client))
        ArrangeControls(client.right, client.bottom);
    OnDpiChanged(oldDpi, newDpi);
}

void ResizableDialog::ScaleDialogFont(int toDpi) {
    if (!unscaled || !unscaled->font) return;
    LOGFONTW description = *unscaled->font;
    description.lfHeight = ScaleBetweenDpis(description.lfHeight, unscaled->dpi, toDpi);
    win::Font scaled(::CreateFontIndirectW(&description));
    if (!scaled) return;
    for (const HWND child : win::ChildWindows(Handle()))
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(scaled.Get()), FALSE);
    dialogFont = std::move(scaled);
}

void ResizableDialog::ScaleLayout(int fromDpi, int toDpi) {
    const HWND dialog = Handle();
    if (!unscaled) {
        Unscaled first;
        first.dpi = fromDpi;
        first.items = items;
        first.client = {recordedClientWidth, recordedClientHeight};
        first.minClient = {minClientWidth, minClientHeight};
        for (const HWND child : win::ChildWindows(dialog))
            first.children.emplace_back(child, win::ChildRectIn(dialog, child));
        // Every later font is made from this one, so that sizes do not drift either.
        const auto font = reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0));
        LOGFONTW description{};
        if (font && ::GetObjectW(font, sizeof description, &description)) first.font = description;
        unscaled = std::move(first);
    }
    const int baseDpi = unscaled->dpi;
    const auto scale = [baseDpi, toDpi](int length) {
        return ScaleBetweenDpis(length, baseDpi, toDpi);
    };
    recordedClientWidth = scale(unscaled->client.cx);
    recordedClientHeight = scale(unscaled->client.cy);
    if (unscaled->minClient.cx != -1 && unscaled->minClient.cy != -1) {
        minClientWidth = scale(unscaled->minClient.cx);
        minClientHeight = scale(unscaled->minClient.cy);
    }
    items = unscaled->items;
    for (LayoutItem& item : items) item.rect = ScaleRectBetweenDpis(item.rect, baseDpi, toDpi);
    // A child made after the first change has no first rectangle and stays where it is.
    PlaceEveryChild([this, baseDpi, toDpi](HWND child, const Rect& current) {
        for (const auto& [known, rect] : unscaled->children) {
            if (known == child) return ScaleRectBetweenDpis(rect, baseDpi, toDpi);
        }
        return current;
    });
}

void ResizableDialog::ArrangeControls(int cx, int cy) {
    for (const LayoutItem& item : items) MoveControl(item, cx, cy);
    ::RedrawWindow(Handle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void ResizableDialog::MoveControl(const LayoutItem& item, int cx, int cy) {
    const std::optional<Rect> current = ControlRect(Handle(), item.controlId);
    if (!current) return;
    const Placement placement =
        PlaceControl(item, *current, cx - recordedClientWidth, cy - recordedClientHeight);
    const HWND control = ::GetDlgItem(Handle(), item.controlId);
    if (placement.invalidate) ::InvalidateRect(control, nullptr, TRUE);
    if (placement.place) {
        const Rect& r = placement.rect;
        ::SetWindowPos(control, nullptr, r.left, r.top, r.Width(), r.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace pelorin::controls
