#include "console/help_viewer_win32.h"

#include "console/help_path.h"
#include "win/text.h"

#include <shellapi.h>

namespace pelorin {

// The system's help viewer, found on the search path like any program the shell starts.
constexpr wchar_t kHelpViewerProgram[] = L"hh.exe";

void HelpViewer::Open(HWND owner, const std::string& helpFile, const std::string& page) const {
    // A missing help file or viewer is not worth a message: the shell's answer is not looked
    // at.
    if (page.empty()) {
        const std::wstring path = win::Widen(helpFile);
        ::ShellExecuteW(owner, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return;
    }
    // The shell opens a document without arguments, so the page goes to the viewer itself.
    const std::wstring topic = L"\"" + win::Widen(HelpTopicPath(helpFile, page)) + L"\"";
    ::ShellExecuteW(owner, L"open", kHelpViewerProgram, topic.c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace pelorin
