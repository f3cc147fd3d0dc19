/*
 * Runs a test action while a thread timer looks for visible #32770 windows; the timer keeps firing
 * inside modal loops because they pump this thread. AnswerDialogs takes an ordered list of
 * captions and calls each answer once a dialog with that caption shows. MessageBoxWatcher answers
 * with OK, and records, any such window not ignored. A TIMERPROC gets no pointer of its own, so
 * both reach their state through file-scope pointers set while they run.
 */
#include "support/modal_answerer.h"

#include "support/screenshot.h"
#include "win/window_text.h"

#include <algorithm>

namespace pelorin::testing {
namespace {

// A thread timer's procedure carries no pointer of its own: the one active answerer and the
// one active watcher are reached through these.
struct PendingAnswers {
    // Answers in the order they must be used.
    std::vector<DialogAnswer> answers;
    // The index of the next answer, which is also the count of answers used.
    std::size_t next = 0;
};
PendingAnswers* pendingAnswers = nullptr;
MessageBoxWatcher* activeWatcher = nullptr;

// How often the answerer looks for the dialog it waits for.
constexpr UINT kAnswerPeriodMs = 50;

BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

std::vector<HWND> ThreadWindows() {
    std::vector<HWND> windows;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> windows;
    ::EnumChildWindows(parent, &CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::wstring ClassName(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

bool IsVisibleDialog(HWND window) {
    return ClassName(window) == L"#32770" && ::IsWindowVisible(window);
}

// Only the next answer is considered, so answers are used strictly in order and dialogs with other
// captions are left alone. next moves forward before answer runs, so if the answer opens a modal
// loop in which the timer fires again, the same answer is not used twice.
void CALLBACK AnswerNextDialog(HWND, UINT, UINT_PTR, DWORD) {
    if (!pendingAnswers || pendingAnswers->next >= pendingAnswers->answers.size()) return;
    const DialogAnswer& expected = pendingAnswers->answers[pendingAnswers->next];
    for (HWND window : ThreadWindows()) {
        if (!IsVisibleDialog(window) || win::WideWindowText(window) != expected.caption) continue;
        ++pendingAnswers->next;
        expected.answer(window);
        return;
    }
}

// The control with id 0xFFFF is read as the text, and "<no control>" stands in when there is none.
// The icon comes from the last icon-style static found, and only visible buttons are listed, by
// control id.
SeenMessageBox Describe(HWND box) {
    SeenMessageBox seen;
    seen.owner = ::GetWindow(box, GW_OWNER);
    seen.caption = win::WindowText(box);
    const HWND text = ::GetDlgItem(box, 0xFFFF);
    seen.text = text ? win::WindowText(text) : std::string("<no control>");
    for (HWND child : Children(box)) {
        const LONG style = ::GetWindowLongW(child, GWL_STYLE);
        const std::wstring cls = ClassName(child);
        if (_wcsicmp(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
            seen.icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
        }
        if (_wcsicmp(cls.c_str(), L"Button") == 0 && ::IsWindowVisible(child)) {
            seen.buttons.push_back(::GetDlgCtrlID(child));
        }
    }
    return seen;
}

}  // namespace

// The state lives on this stack frame, so the pointer is cleared before returning. Answers happen
// only while something pumps this thread during action. If two of three answers were used, the
// result is 2.
std::size_t AnswerDialogs(std::vector<DialogAnswer> answers, const std::function<void()>& action) {
    PendingAnswers state{std::move(answers)};
    pendingAnswers = &state;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, kAnswerPeriodMs, &AnswerNextDialog);
    action();
    ::KillTimer(nullptr, timer);
    pendingAnswers = nullptr;
    return state.next;
}

bool AnswerDialog(const std::wstring& caption, const std::function<void(HWND)>& answer,
                  const std::function<void()>& action) {
    // True only when the single answer was used.
    return AnswerDialogs({{caption, answer}}, action) == 1;
}

// The watcher constructed most recently becomes the active one; its timer fires at the shortest
// period the system allows.
MessageBoxWatcher::MessageBoxWatcher(std::string screenshotFolder)
    : screenshotFolder(std::move(screenshotFolder)) {
    activeWatcher = this;
    timer = ::SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &MessageBoxWatcher::OnTimer);
}

MessageBoxWatcher::~MessageBoxWatcher() {
    ::KillTimer(nullptr, timer);
    // Clears the global only when it still points here, so a newer watcher stays active.
    if (activeWatcher == this) activeWatcher = nullptr;
}

void CALLBACK MessageBoxWatcher::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (activeWatcher) activeWatcher->Look();
}

// A window is skipped when ignored by handle or caption, or already answered. answered keeps a box
// that has not yet handled the posted click from being recorded twice. The screenshot is taken
// before the click is posted so the box is still on screen, and the name is cleared so only one
// box is captured.
void MessageBoxWatcher::Look() {
    for (HWND window : ThreadWindows()) {
        if (!IsVisibleDialog(window)) continue;
        if (std::find(known.begin(), known.end(), window) != known.end()) continue;
        if (std::find(knownCaptions.begin(), knownCaptions.end(), win::WideWindowText(window)) !=
            knownCaptions.end()) {
            continue;
        }
        if (std::find(answered.begin(), answered.end(), window) != answered.end()) continue;
        seen.push_back(Describe(window));
        answered.push_back(window);
        if (!screenshotName.empty()) {
            SaveScreenshot(screenshotFolder, screenshotName);
            screenshotName.clear();
        }
        ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(window, IDOK)));
    }
}

}  // namespace pelorin::testing
