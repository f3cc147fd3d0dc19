#pragma once

#include <windows.h>

#include <string_view>

namespace pelorin::win {

// Replaces the clipboard's content with the text as CF_UNICODETEXT (UTF-8 in, UTF-16 on the
// clipboard). False when the clipboard could not be opened or the memory not had.
bool SetClipboardText(HWND owner, std::string_view utf8);

}  // namespace pelorin::win
