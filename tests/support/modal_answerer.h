#pragma once

// Answering the modal windows a test's action opens, from a thread timer of the test's own
// thread (it keeps firing inside the modal loops): dialogs by caption, in order, and every
// message box, recorded.

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pelorin::testing {

struct DialogAnswer {
    std::wstring caption;
    std::function<void(HWND)> answer;
};

// Runs `action`; each dialog of this thread with the next answer's caption is answered once
// it is visible. Returns how many answers were used.
std::size_t AnswerDialogs(std::vector<DialogAnswer> answers, const std::function<void()>& action);
// One dialog: whether it was seen and answered.
bool AnswerDialog(const std::wstring& caption, const std::function<void(HWND)>& answer,
                  const std::function<void()>& action);

// What a message box looked like when it came up.
struct SeenMessageBox {
    HWND owner = nullptr;
    std::string caption;
    std::string text;
    HICON icon = nullptr;
    std::vector<int> buttons;  // ids of the visible push buttons
};

// Answers with OK every message box of this thread other than the known windows, and records
// it. One watcher at a time.
class MessageBoxWatcher {
public:
    // Pictures asked for with ScreenshotNextAs go to this folder.
    explicit MessageBoxWatcher(std::string screenshotFolder = {});
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    // Windows of class #32770 that are not message boxes (the dialog under test).
    void Ignore(HWND window) { known.push_back(window); }
    // Dialogs with this caption, which the test answers itself (a dialog that opens another).
    void IgnoreCaption(std::wstring caption) { knownCaptions.push_back(std::move(caption)); }
    // Saves a screenshot under this name while the next box is up.
    void ScreenshotNextAs(std::string name) { screenshotName = std::move(name); }
    const std::vector<SeenMessageBox>& Seen() const { return seen; }
    void Forget() { seen.clear(); }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Look();

    std::string screenshotFolder;
    UINT_PTR timer = 0;
    std::vector<HWND> known;
    std::vector<std::wstring> knownCaptions;
    std::vector<HWND> answered;
    std::vector<SeenMessageBox> seen;
    std::string screenshotName;
};

}  // namespace pelorin::testing
