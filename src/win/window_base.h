#pragma once

#include "win/window_object.h"

#include <windows.h>

namespace pelorin::win {

// A window made by this program from a class of its own (not a dialog template): either a
// message-only window, which only receives messages (socket notifications), or a plain
// top-level window (the tray's hidden window). The class is registered on first use with
// this base's procedure, without style, cursor, background or icon. The window goes with
// the object at the latest.
class WindowBase : public WindowObject {
public:
    WindowBase() = default;
    ~WindowBase() override;

    bool CreateMessageOnly(const wchar_t* className);
    bool CreateTopLevel(const wchar_t* className, const wchar_t* title, DWORD style);
    void DestroyWindow();

    HWND Handle() const { return hwnd; }

protected:
    // Return true when handled, with the message's result in `result`; otherwise the default
    // window procedure runs.
    virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    bool Create(const wchar_t* className, const wchar_t* title, DWORD style, HWND parent);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd = nullptr;
};

}  // namespace pelorin::win
