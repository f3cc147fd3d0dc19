#pragma once

#include <windows.h>

#include <string_view>

#include "win/control.h"

namespace pelorin::controls {

// An owner-drawn fixed-height list of a dialog template whose every item carries its own text
// colour as its item value (0x00BBGGRR). The list keeps the strings itself (LBS_HASSTRINGS).
class ColorListBox : public win::Control {
public:
    ColorListBox() = default;
    ~ColorListBox() override = default;

    // Appends the UTF-8 text; stores the colour when the list took it. Returns the new index,
    // or the list's negative error value (LB_ERR, LB_ERRSPACE) with no colour stored.
    int AddColoredString(std::string_view text, COLORREF color);
    int AddColoredString(const wchar_t* text, COLORREF color);

    void Draw(const DRAWITEMSTRUCT& item) override;
    // Only asked when the class owns the list while it is created; a template's list keeps
    // the height it got from its font.
    void Measure(MEASUREITEMSTRUCT& item) override;
};

}  // namespace pelorin::controls
