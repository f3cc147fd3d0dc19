// Pictures of the console template with every custom control attached, left in the build tree
// (tests/console/screenshots) for a person to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console_window_under_test.h"
#include "resources/resource_ids.h"
#include "support/message_pump.h"
#include "support/screen_lock.h"
#include "support/screenshot.h"

#ifndef PELORIN_SCREENSHOT_DIR
#error "PELORIN_SCREENSHOT_DIR must name the folder for the screenshots"
#endif

namespace pelorin::testing {
namespace {

void WriteSampleSession(MessagePane& pane) {
    pane.AddLine(
        "\xe6\xad\xa1\xe8\xbf\x8e\xe4\xbd\xbf\xe7\x94\xa8 Tarvose Mail Server "
        "\xe9\x81\xa0\xe7\xab\xaf\xe7\xae\xa1\xe7\x90\x86\xe5\xb7\xa5\xe5\x85\xb7\xef\xbc\x81",
        0, 0, 255);
    pane.AddSeparator();
    pane.Report(
        "\xe9\x80\xa3\xe7\xb7\x9a\xe5\x88\xb0 SMTP \xe4\xbc\xba\xe6\x9c\x8d\xe5\x99\xa8...");
    pane.AddReply("\xe9\x80\xa3\xe7\xb7\x9a\xe5\x88\xb0 SMTP \xe4\xbc\xba\xe6\x9c\x8d\xe5\x99\xa8");
    pane.Report("|||220 mail.example ESMTP ready");
    pane.Report("HELO console");
    pane.Report("|||250 OK, disk 90%% full");
    pane.Report("L|||alternative reply");
    pane.Report("WARN\xe5\x9b\x9e\xe6\x87\x89\xe4\xb8\x8d\xe7\xac\xa6");
    pane.Report("ERR-\xe5\xaf\x86\xe7\xa2\xbc\xe9\x8c\xaf\xe8\xaa\xa4");
}

TEST(ConsoleScreenshot, AllControlsAttached) {
    ScreenLock screen;
    ASSERT_TRUE(screen.Held());
    ::SetCursorPos(1010, 750);
    ConsoleWindowUnderTest window;
    ASSERT_TRUE(window.CreateModeless(nullptr));
    WriteSampleSession(window.Pane());
    // Topmost: other tests of the same Wine desktop may open windows meanwhile.
    ::SetWindowPos(window.Handle(), HWND_TOPMOST, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    PumpFor(300);
    const std::string normal =
        SaveWindowScreenshot(window.Handle(), PELORIN_SCREENSHOT_DIR, "console-controls");
    EXPECT_FALSE(normal.empty());
    std::printf("screenshot: %s\n", normal.c_str());

    // Enlarged, with the pointer over a button: the layout and the hot frame.
    RECT r{};
    ::GetWindowRect(window.Handle(), &r);
    ::SetWindowPos(window.Handle(), nullptr, 0, 0, r.right - r.left + 180, r.bottom - r.top + 90,
                   SWP_NOMOVE | SWP_NOZORDER);
    RECT button{};
    ::GetWindowRect(window.Item(IDC_SETTINGS), &button);
    ::SetCursorPos((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    PumpUntil([&] { return window.Button(IDC_SETTINGS).Hovering(); });
    PumpFor(300);
    const std::string wide =
        SaveWindowScreenshot(window.Handle(), PELORIN_SCREENSHOT_DIR, "console-controls-wide");
    EXPECT_FALSE(wide.empty());
    std::printf("screenshot: %s\n", wide.c_str());
    ::SetCursorPos(1010, 750);
}

}  // namespace
}  // namespace pelorin::testing
