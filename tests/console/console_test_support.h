#pragma once

// Helpers of the console's Windows tests: a private settings key, timers and the test's own
// folder. The desk shared with the other window tests (pump, modal answers, screenshots) is
// in tests/support.

#include <windows.h>

#include <string>

#include "support/message_pump.h"
#include "support/modal_answerer.h"
#include "support/screenshot.h"

namespace pelorin::testing {

// A settings key of our own under HKCU\Software\Brenvale, Inc.: never the program's real one.
// Removed with everything below it when the object goes.
class PrivateSettingsKey {
public:
    explicit PrivateSettingsKey(const std::string& programName);
    ~PrivateSettingsKey();
    PrivateSettingsKey(const PrivateSettingsKey&) = delete;
    PrivateSettingsKey& operator=(const PrivateSettingsKey&) = delete;

    // Software\Brenvale, Inc.\<program>\Settings
    const std::string& Path() const { return path; }
    void Remove() const;
    bool HasValue(const std::string& name) const;
    // Empty when missing or of another type.
    std::wstring String(const std::string& name) const;
    // -1 when missing or of another type.
    long long Number(const std::string& name) const;

private:
    std::string programKey;
    std::string path;
};

// Whether timer `id` of the window runs, leaving it as it was.
bool TimerRunning(HWND window, UINT_PTR id, UINT period);

// The folder of the running test program, with its trailing backslash.
std::wstring TestDirectory();

// Whether the list box shows its last row (an empty list shows everything it holds).
bool NewestInView(HWND list);

// The clipboard's Unicode text; "<clipboard busy>" when it cannot be opened.
std::wstring ClipboardText();

}  // namespace pelorin::testing
