#pragma once

#include "win/window_object.h"

#include <windows.h>

namespace pelorin::win {

// A C++ object that takes over an existing child window (typically a control of a dialog
// template) by subclassing it. The dialog hands WM_DRAWITEM and WM_MEASUREITEM of that
// window to Draw and Measure, so an owner-drawn control carries its own drawing.
class Control : public WindowObject {
public:
    Control() = default;
    ~Control() override;

    // Takes over the dialog's child with this id; false when there is no such child.
    bool Attach(HWND dialog, int controlId);
    bool AttachWindow(HWND window);
    void Detach();

    HWND Handle() const { return hwnd; }
    static Control* FromHandle(HWND window);

    virtual void Draw(const DRAWITEMSTRUCT& /*item*/) {}
    virtual void Measure(MEASUREITEMSTRUCT& /*item*/) {}

protected:
    // Runs once the window is taken over.
    virtual void OnAttach() {}
    // Return true when handled, with the message's result in `result`; otherwise the
    // window's own procedure runs.
    virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    LRESULT CallDefault(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd = nullptr;
    // The procedure the window had before it was taken over; every message we leave goes there.
    WNDPROC originalProc = nullptr;
};

}  // namespace pelorin::win
