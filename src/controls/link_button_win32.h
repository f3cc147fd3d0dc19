#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "win/control.h"
#include "win/handles.h"

namespace pelorin::controls {

// A button of a dialog template drawn as a line of bold text that behaves like a hyperlink:
// a hand cursor over it and an underline while the pointer is on it. Clicks reach the dialog
// as BN_CLICKED.
class LinkButton : public win::Control {
public:
    static constexpr int kHandCursorId = 151;

    LinkButton();
    ~LinkButton() override = default;

    // Repaints on the next paint cycle.
    void SetCaptionColor(COLORREF color);
    // UTF-8; the window repaints through its own text change.
    void SetText(std::string_view newText);
    // Draws the caption's font and indent at `dpi` (96 until called); repaints.
    void SetDpi(int dpi);
    int FontHeight() const { return fontHeight; }

    const std::string& Caption() const { return caption; }
    COLORREF CaptionColor() const { return captionColor; }
    bool Hovering() const { return hovering; }

    void Draw(const DRAWITEMSTRUCT& item) override;

protected:
    // Copies the window text as the caption, then makes the button owner-drawn.
    void OnAttach() override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    bool OnSetCursor();
    void OnMouseMove();
    bool OnMouseLeave();

private:
    std::string caption;
    win::Font normalFont;
    COLORREF captionColor = RGB(255, 255, 255);
    win::Font underlineFont;
    win::Cursor handCursor;
    bool hovering = false;
    int fontHeight = 0;
    int textIndent = 0;
    // Never set by the console; drawn left of the text when present.
    win::Icon icon;
    int iconWidth = 0;
    int iconHeight = 0;
};

}  // namespace pelorin::controls
