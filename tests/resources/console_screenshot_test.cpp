// Shows the console template as the dialog manager makes it, with no control taken over,
// and saves a picture of the screen beside the test for a person to look at.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "resources/resource_ids.h"
#include "resources/resource_reading.h"
#include "support/message_pump.h"
#include "support/screenshot.h"
#include "support/windows_child.h"
#include "win/handles.h"

#ifndef PELORIN_SCREENSHOT_DIR
#error "PELORIN_SCREENSHOT_DIR must name the folder for the screenshot"
#endif

namespace pelorin::testing {
namespace {

TEST(ConsoleScreenshot, PlainTemplateIsSavedForInspection) {
    const win::Window console = CreatePlainDialog(IDD_CONSOLE);
    ASSERT_TRUE(console);
    ::SetWindowPos(console.Get(), HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ::UpdateWindow(console.Get());
    PumpFor(500);

    const std::string picture = SaveScreenshot(PELORIN_SCREENSHOT_DIR, "console-template");
    ASSERT_FALSE(picture.empty()) << "the screenshot was not written";
    const std::wstring pictureOnWindows = BuildMachinePath(picture);

    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(::GetFileAttributesExW(pictureOnWindows.c_str(), GetFileExInfoStandard, &data));
    EXPECT_GT(data.nFileSizeLow, 10000u) << "too small to show the window";
    std::printf("screenshot: %s\n", picture.c_str());
}

}  // namespace
}  // namespace pelorin::testing
