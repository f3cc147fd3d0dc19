#pragma once

#include <windows.h>

#include "controls/theme_library_win32.h"
#include "win/control.h"
#include "win/handles.h"

namespace pelorin::controls {

// A push button of a dialog template that shows an icon left of its caption and paints its
// frame in the visual style (hot while the pointer is over it), or the classic 3-D frame where
// there is no visual style. Clicks still reach the dialog as BN_CLICKED.
class IconButton : public win::Control {
public:
    IconButton() = default;
    ~IconButton() override = default;

    // Loads icon resource `resourceId` at exactly width x height. The result, loaded or not,
    // replaces the held icon; the size is kept only on success. Does not repaint.
    bool SetIcon(int resourceId, int width, int height);

    void Draw(const DRAWITEMSTRUCT& item) override;

    bool Hovering() const { return hovering; }
    bool HasIcon() const { return static_cast<bool>(icon); }
    int IconWidth() const { return iconWidth; }

protected:
    // Adds BS_OWNERDRAW | BS_ICON | BS_LEFT | BS_VCENTER to the style.
    void OnAttach() override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    LRESULT OnMouseMove();
    LRESULT OnMouseLeave();

private:
    void DrawFrame(HDC dc, const RECT& rect, UINT itemState);

    win::Icon icon;
    int iconWidth = 0;
    int iconHeight = 0;
    ThemeHandle theme;
    bool hovering = false;
    // Whether the dialog made it its default button (BM_SETSTYLE), kept apart from the window
    // style, which stays owner-drawn.
    bool isDefault = false;
};

}  // namespace pelorin::controls
