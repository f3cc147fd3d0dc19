#pragma once

namespace pelorin::dialogs {

// Message boxes of the dialogs (UTF-8).
inline constexpr char kPasswordMismatchText[] = "密碼不相符，請重新輸入！";
inline constexpr char kPasswordMismatchCaption[] = "密碼不相符";
inline constexpr char kIntervalNotIntegerText[] = "Please enter an integer.";
// The console's title, which the program's own messages carry as their caption.
inline constexpr char kApplicationTitle[] = "Tarvose Mail Server 4.0 - 遠端管理工具";

}  // namespace pelorin::dialogs
