#pragma once

#include "win/dialog.h"

namespace pelorin::dialogs {

// The base of the console's dialogs: when the window is made it sits centred over its owner
// (the console window), then the derived dialog copies its values into the boxes. The
// keyboard focus goes to the first tab stop of the template. F1 goes to the owner, which
// knows each dialog's help page.
class CentredDialog : public win::Dialog {
public:
    using win::Dialog::Dialog;

protected:
    bool OnInitDialog() final;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // Copies the caller's values into the controls.
    virtual void ShowValues() {}
};

// Centres a top-level window over its owner, or over its monitor's work area when it has no
// visible owner, keeping it inside that work area.
void CentreOverOwner(HWND window);

}  // namespace pelorin::dialogs
