#include "strict_base64.h"

#include <cstdint>

#include "protocol/base64_codec.h"

namespace pelorin::refserver {
namespace {

// The sextet a character stands for, or -1 outside the alphabet.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsCanonical(std::string_view text) {
    if (text.size() % 4 != 0) return false;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    const std::string_view data = text.substr(0, text.size() - padding);
    for (const char c : data) {
        if (SextetOf(c) < 0) return false;
    }
    if (padding == 0) return true;
    // The last data character carries bits beyond the final byte; they must be zero.
    const int last = SextetOf(data.back());
    const int unusedBits = padding == 2 ? 0x0F : 0x03;
    return (last & unusedBits) == 0;
}

}  // namespace

std::optional<std::string> DecodeStrictBase64(std::string_view text) {
    if (!IsCanonical(text)) return std::nullopt;
    if (text.empty()) return std::string();
    Base64Codec codec;
    codec.Decode(text.data(), static_cast<std::uint32_t>(text.size()));
    return std::string(reinterpret_cast<const char*>(codec.GetBinary()), codec.BinaryLength());
}

}  // namespace pelorin::refserver
