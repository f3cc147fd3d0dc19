#pragma once

#include <functional>
#include <string_view>

namespace pelorin::win {

// The exception boundary of every window procedure: an exception must never unwind through
// user32 (the system's own frames cannot pass it on). It is reported (the debugger's output,
// and the hook when one is set) and the message goes on to the default procedure.
using ExceptionReporter = std::function<void(std::string_view where, std::string_view what)>;

// Installs the hook (null removes it); returns the one it replaces.
ExceptionReporter SetExceptionReporter(ExceptionReporter reporter);

// Reports the exception in flight; only to be called from a catch block.
void ReportCurrentException(std::string_view where) noexcept;

// Runs `handle`; when it throws, reports the exception and returns `fallback()` instead.
template <typename Handle, typename Fallback>
auto GuardProcedure(std::string_view where, Handle&& handle, Fallback&& fallback)
    -> decltype(fallback()) {
    try {
        return handle();
    } catch (...) {
        ReportCurrentException(where);
    }
    return fallback();
}

}  // namespace pelorin::win
