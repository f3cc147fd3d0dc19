// Shows the console template as the dialog manager makes it, with no control taken over,
// and saves a picture of the screen beside the test for a person to look at.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "resources/resource_ids.h"
#include "resources/resource_reading.h"
#include "win/handles.h"
#include "win/text.h"

#ifndef PELORIN_SCREENSHOT_DIR
#error "PELORIN_SCREENSHOT_DIR must name the folder for the screenshot"
#endif

namespace pelorin::test {
namespace {

void PumpMessagesFor(DWORD milliseconds) {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < milliseconds) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(10);
    }
}

// Starts a shell command on the machine Wine runs on. Wine does not wait for such a program,
// so the caller watches for its result instead.
bool StartHostCommand(const std::string& shellCommand) {
    std::wstring command = win::Widen("Z:/bin/sh -c \"" + shellCommand + "\"");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

bool WaitForFile(const std::wstring& path, DWORD milliseconds) {
    const DWORD start = ::GetTickCount();
    while (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (::GetTickCount() - start > milliseconds) return false;
        PumpMessagesFor(50);
    }
    return true;
}

TEST(ConsoleScreenshot, PlainTemplateIsSavedForInspection) {
    const win::Window console = CreatePlainDialog(IDD_CONSOLE);
    ASSERT_TRUE(console);
    ::SetWindowPos(console.Get(), HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ::UpdateWindow(console.Get());
    PumpMessagesFor(500);

    const std::string picture = std::string(PELORIN_SCREENSHOT_DIR) + "/console-template.png";
    const std::wstring pictureOnWindows = win::Widen("Z:" + picture);
    ::DeleteFileW(pictureOnWindows.c_str());
    // Written under another name and renamed, so the file appears only when complete.
    ASSERT_TRUE(StartHostCommand("import -window root " + picture + ".part.png && mv " + picture +
                                 ".part.png " + picture))
        << "could not start ImageMagick's import";
    ASSERT_TRUE(WaitForFile(pictureOnWindows, 20000)) << picture << " was not written";

    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(::GetFileAttributesExW(pictureOnWindows.c_str(), GetFileExInfoStandard, &data));
    EXPECT_GT(data.nFileSizeLow, 10000u) << "too small to show the window";
    std::printf("screenshot: %s\n", picture.c_str());
}

}  // namespace
}  // namespace pelorin::test
