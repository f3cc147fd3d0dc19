#pragma once

#include <functional>
#include <string_view>

namespace pelorin {

// Where a caught exception goes when the code that caught it must carry on (a window
// procedure's boundary, the message pane's writers): the debugger's output on Windows,
// standard error elsewhere, and the hook when one is set.
using ExceptionReporter = std::function<void(std::string_view where, std::string_view what)>;

// Installs the hook (null removes it); returns the one it replaces.
ExceptionReporter SetExceptionReporter(ExceptionReporter reporter);

// Reports the exception in flight; only to be called from a catch block.
void ReportCurrentException(std::string_view where) noexcept;

}  // namespace pelorin
