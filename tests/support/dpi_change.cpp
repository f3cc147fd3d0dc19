/*
 * Builds the DPI-changed message a window gets when it moves to a monitor of another scale. The
 * suggested rectangle grows only by the change in client size, so the non-client frame keeps its
 * size. ChangeDpi starts from the window's current rectangle.
 */
#include "support/dpi_change.h"

#include "controls/dpi_scale.h"
#include "win/dpi.h"

namespace pelorin::testing {

SIZE ClientSize(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    return {client.right, client.bottom};
}

void SendDpiChange(HWND dialog, RECT suggested, SIZE client, int fromDpi, int toDpi) {
    // If ScaleBetweenDpis turns a client width of 400 into 600, right moves out by 200.
    suggested.right += controls::ScaleBetweenDpis(client.cx, fromDpi, toDpi) - client.cx;
    suggested.bottom += controls::ScaleBetweenDpis(client.cy, fromDpi, toDpi) - client.cy;
    ::SendMessageW(dialog, win::kDpiChangedMessage, MAKEWPARAM(toDpi, toDpi),
                   reinterpret_cast<LPARAM>(&suggested));
}

void ChangeDpi(HWND dialog, int fromDpi, int toDpi) {
    RECT window{};
    ::GetWindowRect(dialog, &window);
    SendDpiChange(dialog, window, ClientSize(dialog), fromDpi, toDpi);
}

LONG FontHeightOf(HWND control) {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    // Gives 0 when the control has no font or GetObjectW fails.
    return handle && ::GetObjectW(handle, sizeof font, &font) ? font.lfHeight : 0;
}

}  // namespace pelorin::testing
