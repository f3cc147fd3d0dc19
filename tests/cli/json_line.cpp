/*
 * Parses one line of pelorin-admin --json output into a map from key to text, or gives nullopt. A
 * Reader walks the line with a single position index. Object reads the braces and the key/value
 * pairs, hands each value to String, StringArray or Scalar according to its first character, and
 * calls End to insist that nothing but blanks follows the closing brace. Strings are decoded from
 * their escapes into UTF-8, an array of strings is flattened into one text, and numbers and
 * literals are kept as written. Any malformed step, a repeated key or a nested object makes the
 * whole parse fail.
 */
#include "json_line.h"

#include <cstdint>

namespace pelorin::testing {

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : text(text) {}

    std::optional<std::map<std::string, std::string>> Object() {
        std::map<std::string, std::string> object;
        SkipBlanks();
        if (!Take('{')) return std::nullopt;
        SkipBlanks();
        if (Take('}')) return End(object);
        for (;;) {
            SkipBlanks();
            std::optional<std::string> key = String();
            SkipBlanks();
            if (!key || !Take(':')) return std::nullopt;
            SkipBlanks();
            std::optional<std::string> value =
                Peek() == '"' ? String() : (Peek() == '[' ? StringArray() : Scalar());
            // A repeated key fails the whole object instead of overwriting the first value.
            if (!value || object.count(*key)) return std::nullopt;
            object[*key] = *value;
            SkipBlanks();
            if (Take('}')) return End(object);
            if (!Take(',')) return std::nullopt;
        }
    }

private:
    std::optional<std::map<std::string, std::string>> End(std::map<std::string, std::string>& o) {
        SkipBlanks();
        // Only spaces and tabs may follow the closing brace. Even a trailing LF fails, so callers
        // must pass the line without its newline.
        if (position != text.size()) return std::nullopt;
        return o;
    }

    // At the end of the text it yields NUL, which matches no character that Take is asked for, so
    // every step fails on a line that is cut off.
    char Peek() const { return position < text.size() ? text[position] : '\0'; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++position;
        return true;
    }
    void SkipBlanks() {
        while (Peek() == ' ' || Peek() == '\t') ++position;
    }

    // ["a","b"] as "[a\nb]".
    std::optional<std::string> StringArray() {
        Take('[');
        std::string joined = "[";
        SkipBlanks();
        if (Take(']')) return joined + "]";
        for (;;) {
            SkipBlanks();
            std::optional<std::string> element = String();
            if (!element) return std::nullopt;
            // The LF goes before every element except the first, because joined holds only [ until
            // an element is added. For ["x","y"] joined grows from "[" to "[x" to "[x", LF, "y",
            // and then gets its closing bracket; an empty array gives "[]".
            joined += (joined.size() > 1 ? "\n" : "") + *element;
            SkipBlanks();
            if (Take(']')) return joined + "]";
            if (!Take(',')) return std::nullopt;
        }
    }

    std::optional<std::string> Scalar() {
        std::size_t start = position;
        while (position < text.size() &&
               std::string("+-.0123456789eEtruefalsn").find(Peek()) != std::string::npos) {
            ++position;
        }
        if (position == start) return std::nullopt;
        return text.substr(start, position - start);
    }

    std::optional<unsigned> Hex4() {
        // Fails when fewer than four characters remain. Each digit shifts the value four bits to
        // the left, so "00e9" gives 0xE9.
        if (position + 4 > text.size()) return std::nullopt;
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text[position++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        return value;
    }

    // Chooses one to four bytes by the range of the code point. For example, 0xE9 is below 0x800,
    // so it takes two bytes: 0xC0|3 gives 0xC3, then 0x80|0x29 gives 0xA9.
    static void AppendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::optional<std::string> String() {
        if (!Take('"')) return std::nullopt;
        std::string out;
        while (position < text.size()) {
            char c = text[position++];
            if (c == '"') return out;
            // A raw control byte inside a string is invalid JSON. Bytes at or above 0x80 are
            // copied unchanged.
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            // After a backslash at the very end, Peek gives NUL; that falls to default and the
            // string fails.
            char escape = Peek();
            ++position;
            switch (escape) {
                case '"':
                case '\\':
                case '/':
                    out += escape;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    std::optional<unsigned> unit = Hex4();
                    if (!unit) return std::nullopt;
                    std::uint32_t code = *unit;
                    // A high surrogate must be followed at once by an escaped low one, and the
                    // pair makes one code point above 0xFFFF. For example, D801 then DC37 gives
                    // 0x10000 + (1 << 10) + 0x37 = 0x10437.
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        if (!Take('\\') || !Take('u')) return std::nullopt;
                        std::optional<unsigned> low = Hex4();
                        if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                        code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        // The line ended before the closing quote.
        return std::nullopt;
    }

    // The Reader holds only a reference, so the line must outlive it; ParseFlatJsonObject uses a
    // temporary Reader within one call.
    const std::string& text;
    std::size_t position = 0;
};

}  // namespace

std::optional<std::map<std::string, std::string>> ParseFlatJsonObject(const std::string& line) {
    return Reader(line).Object();
}

}  // namespace pelorin::testing
