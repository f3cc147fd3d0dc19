#pragma once

#include "core/exception_report.h"

#include <string_view>

namespace pelorin::win {

// The exception boundary of every window procedure: an exception must never unwind through
// user32 (the system's own frames cannot pass it on). It is reported (ReportCurrentException)
// and the message goes on to the default procedure.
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
