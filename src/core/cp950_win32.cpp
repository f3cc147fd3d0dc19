/*
 * Supplies the strict code page 950 conversions on Windows by going through UTF-16. Each step
 * calls the system twice, first to measure and then to fill. Invalid input bytes fail the widening
 * through MB_ERR_INVALID_CHARS. On the way to 950, an unmappable character fails through the
 * default-character report, and the result is checked by converting it back.
 */
#include <windows.h>

#include "core/cp950_platform.h"

namespace pelorin::cp950_platform {
namespace {

constexpr UINT kCodePage950 = 950;

bool ToWide(UINT codePage, std::string_view in, std::wstring& out) {
    out.clear();
    // Empty input succeeds with empty output, since a zero-length call would return 0, which reads
    // as failure below.
    if (in.empty()) return true;
    const int inLength = static_cast<int>(in.size());
    const int length =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), inLength, nullptr, 0);
    // Under MB_ERR_INVALID_CHARS the measuring call returns 0 for an invalid sequence.
    if (length <= 0) return false;
    out.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), inLength, out.data(),
                               length) == length;
}

// Code page 950 needs lpUsedDefaultChar to see an unmappable character; UTF-8 refuses it and
// reports lone surrogates through WC_ERR_INVALID_CHARS instead.
bool FromWide(UINT codePage, std::wstring_view in, std::string& out) {
    out.clear();
    if (in.empty()) return true;
    const int inLength = static_cast<int>(in.size());
    const bool toUtf8 = codePage == CP_UTF8;
    // WC_NO_BEST_FIT_CHARS keeps a character with no exact 950 form from becoming a look-alike; it
    // becomes the default character instead, which usedDefault reports.
    const DWORD flags = toUtf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultPtr = toUtf8 ? nullptr : &usedDefault;
    const int length = WideCharToMultiByte(codePage, flags, in.data(), inLength, nullptr, 0,
                                           nullptr, usedDefaultPtr);
    // The measuring pass already reports a default character, so an unmappable one fails before
    // any output is written.
    if (length <= 0 || usedDefault) return false;
    out.resize(static_cast<std::size_t>(length));
    if (WideCharToMultiByte(codePage, flags, in.data(), inLength, out.data(), length, nullptr,
                            usedDefaultPtr) != length) {
        return false;
    }
    return !usedDefault;
}

}  // namespace

bool StrictUtf8ToCp950(std::string_view utf8, std::string& out) {
    std::wstring wide;
    if (!ToWide(CP_UTF8, utf8, wide) || !FromWide(kCodePage950, wide, out)) return false;
    // A best-fit mapping that slipped past the flag would not survive the way back.
    std::wstring back;
    return ToWide(kCodePage950, out, back) && back == wide;
}

bool StrictCp950ToUtf8(std::string_view cp950, std::string& out) {
    std::wstring wide;
    // No round trip is needed here: UTF-8 can express every UTF-16 code point, and a lone
    // surrogate fails through WC_ERR_INVALID_CHARS.
    return ToWide(kCodePage950, cp950, wide) && FromWide(CP_UTF8, wide, out);
}

}  // namespace pelorin::cp950_platform
