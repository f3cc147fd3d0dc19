#pragma once

// Helpers of the console's Windows tests: a private settings key, answering a modal dialog
// from the test's own thread, timers, message pumping and screenshots.

#include <windows.h>

#include <functional>
#include <string>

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

// Runs `answer` on the first window of dialog class with this caption that appears while
// `action` runs (the action opens a modal dialog; its loop runs our thread timer). Returns
// whether the dialog was seen.
bool AnswerDialog(const std::wstring& caption, const std::function<void(HWND)>& answer,
                  const std::function<void()>& action);

// Whether timer `id` of the window runs, leaving it as it was.
bool TimerRunning(HWND window, UINT_PTR id, UINT period);

void PumpMessages(int milliseconds = 0);

// import -window root into <build>/screenshots/<name>.png; true when the file is there.
bool SaveScreenshot(const std::string& name);

// The folder of the running test program, with its trailing backslash.
std::wstring TestDirectory();

}  // namespace pelorin::testing
