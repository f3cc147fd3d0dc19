#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "controls/anchor_layout.h"
#include "controls/dpi_scale.h"
#include "win/dialog.h"
#include "win/handles.h"

namespace pelorin::controls {

// A dialog that moves and stretches its controls by a table of anchors when it is resized and
// cannot be made smaller than it was when it opened. A derived dialog names its table by
// overriding GetLayoutTable and calls InitLayout from OnInitDialog. Derived classes that handle
// messages of their own call ResizableDialog::HandleMessage for the rest.
//
// When the window moves to a display of another scale (WM_DPICHANGED) the dialog scales its
// children, the controls' font, the layout and the smallest size, and takes the rectangle the
// system suggests; what a window draws itself it redraws in OnDpiChanged.
class ResizableDialog : public win::Dialog {
public:
    explicit ResizableDialog(int templateId) : win::Dialog(templateId) {}
    // The window goes before the font its controls were given.
    ~ResizableDialog() override { Destroy(); }

    // Adds requiredStyle when any of its bits is missing, records the client size, optionally
    // that size as the smallest the client may get, and every table control's rectangle; takes
    // the window's DPI changes over from the dialog manager and records the DPI it is at.
    void InitLayout(bool recordMinSize, DWORD requiredStyle);

    // The DPI the layout, the font and everything drawn by the window are made for.
    int Dpi() const { return dpi; }

    // The table ends with kLayoutEnd; the base has no entries.
    virtual const LayoutEntry* GetLayoutTable() const;

    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO& info) const;
    void ArrangeControls(int cx, int cy);
    void MoveControl(const LayoutItem& item, int cx, int cy);

    const std::vector<LayoutItem>& Items() const { return items; }
    // The smallest window: the smallest client with the window's frame as it is now; -1
    // when no minimum was recorded.
    int MinTrackWidth() const { return MinTrackSize().cx; }
    int MinTrackHeight() const { return MinTrackSize().cy; }
    SIZE MinTrackSize() const;

    // Opens (`height` > 0) or closes (< 0) a horizontal band: every child whose top is at or
    // below `below` moves down by `height`, the recorded layout and the smallest size with it,
    // and the window grows by as much, so that the controls around the band keep their sizes.
    void ShiftBelow(int below, int height);

protected:
    // After a change of DPI has scaled the layout and the font and placed the window: what the
    // window draws itself (pictures, owner-drawn sizes), at `newDpi`. Not called for a DPI
    // outside the scales a display can have, nor when the DPI stays.
    virtual void OnDpiChanged(int /*oldDpi*/, int /*newDpi*/) {}

    // Moves and sizes every child window to what `place` makes of it and its rectangle
    // (client coordinates).
    void PlaceEveryChild(const std::function<Rect(HWND, const Rect&)>& place);

    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // WM_DPICHANGED: `suggested` is the window's rectangle at the new DPI; null leaves it.
    void OnDpiChangedMessage(int newDpi, const RECT* suggested);
    // What was recorded (client size, smallest client, the table controls' rectangles), taken
    // from `fromDpi` to `toDpi`, for a window whose DPI changed; every child is placed at its
    // scaled rectangle. Each change scales what the first one found, so that a window taken
    // through several scales and back has every length it started with.
    void ScaleLayout(int fromDpi, int toDpi);
    // Every child gets the template's font at `toDpi`.
    void ScaleDialogFont(int toDpi);

    std::vector<LayoutItem> items;
    int recordedClientWidth = 0;
    int recordedClientHeight = 0;
    int minClientWidth = -1;
    int minClientHeight = -1;
    // The frame around the client when it was last seen whole (not minimised).
    mutable SIZE frame{};

    int dpi = kBaseDpi;
    // The layout, every child's rectangle and the template's font when the DPI first changed,
    // and that DPI.
    struct Unscaled {
        int dpi = 0;
        std::vector<LayoutItem> items;
        SIZE client{};
        SIZE minClient{};
        std::vector<std::pair<HWND, Rect>> children;
        std::optional<LOGFONTW> font;
    };
    std::optional<Unscaled> unscaled;
    // The controls' font once a DPI change replaced the template's.
    win::Font dialogFont;
};

}  // namespace pelorin::controls
