#include "resources/resource_ids.h"
#include "win/control.h"
#include "win/dialog.h"
#include "win/handles.h"
#include "win/procedure_guard.h"
#include "win/window_base.h"
#include "win/window_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pelorin::win {
namespace {

// Throws on WM_SETTEXT; the text still has to arrive through the default procedure.
bool ThrowOnSetText(UINT message) {
    if (message == WM_SETTEXT) throw std::runtime_error("handler failed");
    return false;
}

class ThrowingWindow : public WindowBase {
protected:
    bool HandleMessage(UINT message, WPARAM, LPARAM, LRESULT&) override {
        return ThrowOnSetText(message);
    }
};

class ThrowingControl : public Control {
protected:
    bool HandleMessage(UINT message, WPARAM, LPARAM, LRESULT&) override {
        return ThrowOnSetText(message);
    }
};

class ThrowingDialog : public Dialog {
public:
    ThrowingDialog() : Dialog(IDD_ABOUT) {}

protected:
    bool HandleMessage(UINT message, WPARAM, LPARAM, LRESULT&) override {
        return ThrowOnSetText(message);
    }
};

// Records what the boundary reports, and puts the previous hook back afterwards.
class ReportRecorder {
public:
    ReportRecorder()
        : previous(SetExceptionReporter([this](std::string_view where, std::string_view what) {
              reports.push_back(std::string(where) + ": " + std::string(what));
          })) {}
    ~ReportRecorder() { SetExceptionReporter(previous); }
    std::vector<std::string> reports;

private:
    ExceptionReporter previous;
};

TEST(WindowProcedureBoundary, ReportsAndFallsThroughToTheDefaultProcedure) {
    ReportRecorder recorder;

    ThrowingWindow window;
    ASSERT_TRUE(window.CreateTopLevel(L"PelorinThrowingWindow", L"before", WS_POPUP));
    ::SetWindowTextW(window.Handle(), L"window text");
    EXPECT_EQ(WindowText(window.Handle()), "window text");

    Window staticWindow(::CreateWindowExW(0, L"Static", L"before", WS_POPUP, 0, 0, 10, 10, nullptr,
                                          nullptr, ::GetModuleHandleW(nullptr), nullptr));
    ThrowingControl control;
    ASSERT_TRUE(control.AttachWindow(staticWindow.Get()));
    ::SetWindowTextW(staticWindow.Get(), L"control text");
    EXPECT_EQ(WindowText(staticWindow.Get()), "control text");

    ThrowingDialog dialog;
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    ::SetWindowTextW(dialog.Handle(), L"dialog text");
    EXPECT_EQ(WindowText(dialog.Handle()), "dialog text");

    EXPECT_EQ(recorder.reports,
              (std::vector<std::string>{"window procedure: handler failed",
                                        "subclass procedure: handler failed",
                                        "dialog procedure: handler failed"}));
}

TEST(WindowObjects, AreFoundFromTheirHandleUntilTheWindowGoes) {
    ThrowingWindow window;
    ASSERT_TRUE(window.CreateMessageOnly(L"PelorinMessageOnlyWindow"));
    const HWND handle = window.Handle();
    EXPECT_EQ(::GetParent(handle), nullptr);
    EXPECT_EQ(ObjectFromHandle<WindowBase>(handle), &window);
    // Another kind of object behind the window is not mistaken for this one.
    EXPECT_EQ(ObjectFromHandle<Control>(handle), nullptr);

    ThrowingDialog dialog;
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    EXPECT_EQ(ObjectFromHandle<Dialog>(dialog.Handle()), &dialog);

    window.DestroyWindow();
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(window.Handle(), nullptr);
    EXPECT_EQ(ObjectFromHandle<WindowBase>(handle), nullptr);
}

// Sessions on worker threads each make a message-only window, all of them at once when a
// fleet's probes start together: every one of them must get its window, also while the class
// is still being registered by another thread.
TEST(WindowObjects, ThreadsMakingWindowsOfANewClassAtOnceAllGetThem) {
    constexpr int kRounds = 10;
    constexpr int kThreads = 8;
    for (int round = 0; round < kRounds; ++round) {
        // A class no one has registered yet, so that the threads meet at its registration.
        const std::wstring className = L"PelorinRaceWindow" + std::to_wstring(round);
        std::atomic<bool> go{false};
        std::atomic<int> made{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] {
                while (!go.load()) std::this_thread::yield();
                ThrowingWindow window;
                if (window.CreateMessageOnly(className.c_str())) ++made;
            });
        }
        go.store(true);
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(made.load(), kThreads) << "round " << round;
    }
}

}  // namespace
}  // namespace pelorin::win
