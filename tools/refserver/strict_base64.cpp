#include "strict_base64.h"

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

// Decoded here rather than with the client's codec, so that a fault in that codec cannot hide
// on both ends of a conversation.
std::optional<std::string> DecodeStrictBase64(std::string_view text) {
    if (!IsCanonical(text)) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    unsigned bits = 0;
    int bitCount = 0;
    for (const char c : text) {
        if (c == '=') break;
        bits = (bits << 6) | static_cast<unsigned>(SextetOf(c));
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes += static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    return bytes;
}

}  // namespace pelorin::refserver
