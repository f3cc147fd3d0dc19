#include "support/screenshot.h"

#include "support/message_pump.h"
#include "support/windows_child.h"
#include "win/text.h"

namespace pelorin::testing {
namespace {

// import of a full desktop takes a few seconds on a busy machine.
constexpr DWORD kPictureWaitMs = 20000;

// `crop` is empty for the whole display, or ImageMagick's "WxH+X+Y".
std::string Capture(const std::string& folder, const std::string& name, const std::string& crop) {
    const std::string file = folder + "/" + name + ".png";
    const std::wstring onWindows = BuildMachinePath(file);
    ::DeleteFileW(onWindows.c_str());
    ::GdiFlush();
    PumpFor(100);
    // Wine starts a Linux program without a handle to wait on: import writes beside the
    // target and renames, so the picture appears only once it is complete.
    const std::string cropping = crop.empty() ? "" : " -crop " + crop + " +repage";
    std::wstring command = win::Widen("/bin/sh -c \"mkdir -p '" + folder +
                                      "' && /usr/bin/import -window root" + cropping + " '" +
                                      file + ".part.png' && mv '" + file + ".part.png' '" + file +
                                      "'\"");
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return {};
    }
    if (process.hThread) ::CloseHandle(process.hThread);
    if (process.hProcess) ::CloseHandle(process.hProcess);
    const bool written = PumpUntil(
        [&] { return ::GetFileAttributesW(onWindows.c_str()) != INVALID_FILE_ATTRIBUTES; },
        kPictureWaitMs);
    return written ? file : std::string();
}

}  // namespace

std::string SaveScreenshot(const std::string& folder, const std::string& name) {
    return Capture(folder, name, {});
}

std::string SaveWindowScreenshot(HWND window, const std::string& folder, const std::string& name) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return Capture(folder, name,
                   std::to_string(rect.right - rect.left) + "x" +
                       std::to_string(rect.bottom - rect.top) + "+" + std::to_string(rect.left) +
                       "+" + std::to_string(rect.top));
}

}  // namespace pelorin::testing
