#include "win/window_text.h"

#include "win/text.h"

namespace pelorin::win {

std::wstring WideWindowText(HWND window) {
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    const int copied = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

std::string WindowText(HWND window) {
    return Narrow(WideWindowText(window));
}

}  // namespace pelorin::win
