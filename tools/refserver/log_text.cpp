/*
 * Turns client bytes into text fit for one log line. Each call opens a fresh iconv converter from
 * code page 950 to UTF-8 and uses its result only when the whole input converted; otherwise the
 * raw bytes are kept and each byte at 0x80 or above becomes \xHH. Either way, control bytes and
 * DEL become \xHH and a backslash is doubled, so a client cannot write text that reads like an
 * escape.
 */
#include "log_text.h"

#include <iconv.h>

#include <cstdio>

namespace pelorin::refserver {
namespace {

class Converter {
public:
    Converter() : handle(iconv_open("UTF-8", "CP950")) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (Usable()) iconv_close(handle);
    }

    bool Usable() const { return handle != reinterpret_cast<iconv_t>(-1); }

    // False when the input is not valid code page 950.
    bool Convert(std::string_view input, std::string& output) {
        std::string in(input);
        // Four UTF-8 bytes per input byte plus spare room, and no character takes more than four,
        // so iconv does not stop for lack of output space.
        output.assign(in.size() * 4 + 4, '\0');
        char* inPointer = in.data();
        std::size_t inLeft = in.size();
        char* outPointer = output.data();
        std::size_t outLeft = output.size();
        if (iconv(handle, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1)) {
            return false;
        }
        output.resize(output.size() - outLeft);
        return inLeft == 0;
    }

private:
    iconv_t handle;
};

void AppendEscaped(unsigned char byte, std::string& out) {
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02X", byte);
    out += code;
}

}  // namespace

std::string LoggableText(std::string_view bytes) {
    std::string converted;
    Converter converter;
    const bool isCp950 = converter.Usable() && converter.Convert(bytes, converted);
    const std::string_view source = isCp950 ? std::string_view(converted) : bytes;

    std::string out;
    for (const char c : source) {
        const auto byte = static_cast<unsigned char>(c);
        const bool control = byte < 0x20 || byte == 0x7F;
        const bool foreign = !isCp950 && byte >= 0x80;
        if (control || foreign || byte == '\\') {
            // Example: the bytes 'a', 0x1B, '\' come out as "a\x1B\\".
            if (byte == '\\') {
                out += "\\\\";
            } else {
                AppendEscaped(byte, out);
            }
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace pelorin::refserver
