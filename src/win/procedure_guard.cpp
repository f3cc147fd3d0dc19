#include "win/procedure_guard.h"

#include "win/text.h"

#include <windows.h>

#include <exception>
#include <string>
#include <utility>

namespace pelorin::win {
namespace {

ExceptionReporter& Reporter() {
    static ExceptionReporter reporter;
    return reporter;
}

std::string DescribeCurrentException() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

ExceptionReporter SetExceptionReporter(ExceptionReporter reporter) {
    return std::exchange(Reporter(), std::move(reporter));
}

void ReportCurrentException(std::string_view where) noexcept {
    try {
        const std::string what = DescribeCurrentException();
        const std::string line =
            "Pelorin: exception in " + std::string(where) + ": " + what + "\n";
        ::OutputDebugStringW(Widen(line).c_str());
        if (Reporter()) Reporter()(where, what);
    } catch (...) {
        // Reporting must not throw out of the boundary it serves.
    }
}

}  // namespace pelorin::win
