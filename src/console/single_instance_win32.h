#pragma once

#include "win/handles.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace pelorin {

// Marks the WM_COPYDATA with which a second start names the server to pick (UTF-8).
inline constexpr ULONG_PTR kServerRequestTag = 0x50535256;

// One console per settings key. The first start owns a named mutex and marks its window with
// a property of the same name; a second start finds the marked window, asks it with a message
// of that name to come forward (out of the tray too) and ends.
class SingleInstance {
public:
    // How long a second start waits for the first one's window, which may still be starting.
    static constexpr DWORD kFindWindowTimeoutMs = 5000;

    explicit SingleInstance(std::string_view settingsKeyPath);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when no other console of this key runs.
    bool First() const { return first; }
    // The message the marked window answers by coming forward.
    UINT BringForwardMessage() const { return bringForwardMessage; }

    void MarkWindow(HWND window) const;
    void UnmarkWindow(HWND window) const;
    // Asks the running console's window to come forward, with `serverName` picked when
    // given; false when none was found in time.
    bool BringRunningForward(const std::optional<std::string>& serverName = std::nullopt) const;

private:
    std::wstring name;
    HANDLE mutex = nullptr;
    bool first = true;
    UINT bringForwardMessage = 0;
};

// What the marked window does with the message: shown, restored and in front.
void BringWindowForward(HWND window);

}  // namespace pelorin
