#pragma once

#include "win/window_base.h"

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string_view>

namespace pelorin {

// The program's icon in the notification area. A hidden window receives the callback
// messages: a left double click shows the main window and brings it forward, a right-button
// release opens the menu of the icon's id at the cursor with the main window as its owner.
// The icon never changes while the program runs; it is removed when the object goes.
class CSystemTray : public win::WindowBase {
public:
    CSystemTray();
    ~CSystemTray() override;

    // Makes the hidden window and adds the icon; false when either fails. The tooltip is
    // UTF-8, cut at a character boundary when it does not fit the platform's field.
    bool Create(UINT callbackMessage, std::string_view tooltip, HICON icon, UINT id);
    // Removes the icon (attempted even when Create failed) and the hidden window.
    void Destroy();

    // The window the callbacks act on, asked for each time (the console's window comes and
    // goes with its modal run). Without it the callbacks do nothing.
    void SetMainWindow(std::function<HWND()> provider) { mainWindow = std::move(provider); }

    // 0 when the message is not for this icon or the menu cannot be had, otherwise 1.
    virtual LRESULT OnTrayCallback(WPARAM id, LPARAM event);

    const NOTIFYICONDATAW& Record() const { return record; }

protected:
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    HWND MainWindow() const { return mainWindow ? mainWindow() : nullptr; }

    NOTIFYICONDATAW record{};
    UINT taskbarCreatedMessage = 0;
    std::function<HWND()> mainWindow;
};

}  // namespace pelorin
