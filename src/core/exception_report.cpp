/*
 * Writes a description of the exception in flight to the platform's diagnostic output, then passes
 * it to an optional hook held in one function-local static. SetExceptionReporter swaps that hook
 * and returns the old one.
 */
#include "core/exception_report.h"

#include <exception>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#endif

namespace pelorin {
namespace {

ExceptionReporter& Reporter() {
    static ExceptionReporter reporter;
    return reporter;
}

std::string DescribeCurrentException() {
    try {
        // Rethrowing with no operand needs an exception in flight; outside a catch block it calls
        // std::terminate.
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown exception";
    }
}

void WriteDiagnostic(const std::string& utf8) {
#ifdef _WIN32
    // The first call only measures the UTF-16 length, and the second fills a buffer of that size.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                             static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          length);
    ::OutputDebugStringW(wide.c_str());
#else
    std::fputs(utf8.c_str(), stderr);
#endif
}

}  // namespace

ExceptionReporter SetExceptionReporter(ExceptionReporter reporter) {
    return std::exchange(Reporter(), std::move(reporter));
}

void ReportCurrentException(std::string_view where) noexcept {
    try {
        const std::string what = DescribeCurrentException();
        WriteDiagnostic("Pelorin: exception in " + std::string(where) + ": " + what + "\n");
        // The hook gets the bare message, without the "Pelorin:" prefix or the line end written
        // above.
        if (Reporter()) Reporter()(where, what);
    } catch (...) {
        // Reporting must not throw out of the boundary it serves.
    }
}

}  // namespace pelorin
