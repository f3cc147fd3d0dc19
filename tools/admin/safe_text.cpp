#include "safe_text.h"

#include <cstdio>

namespace pelorin::admin {

std::string SafeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        char escaped[8];
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // C1 controls in UTF-8: U+0080 to U+009F.
            std::snprintf(escaped, sizeof escaped, "\\u%04x",
                          static_cast<unsigned char>(text[i + 1]));
            out += escaped;
            // Skips the second byte, which the escape already shows.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace pelorin::admin
