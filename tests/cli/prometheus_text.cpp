/*
 * Checks text against the Prometheus text format line by line and collects each sample's value
 * under everything written before that value. ParsePrometheusText reads the lines in order. It
 * keeps the name from the last HELP or TYPE line in family, and it keeps sets of the names already
 * helped and typed. TakeName and TakeLabels remove the name and the label set from the front of a
 * string_view, so what remains of a sample line is " value". Parsing stops at the first refused
 * line: that line goes into error, and the samples gathered so far are returned.
 */
#include "cli/prometheus_text.h"

#include <cstdlib>
#include <set>
#include <sstream>
#include <string_view>

namespace pelorin::testing {

namespace {

// Digits are not allowed here; TakeName accepts them only after the first character.
bool NameStart(char c, bool colonAllowed) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           (colonAllowed && c == ':');
}

// A metric name (colons allowed) or a label name at the front of text, taken off it.
std::string TakeName(std::string_view& text, bool colonAllowed) {
    std::size_t length = 0;
    // A leading digit gives an empty name, as in "9a", and every caller refuses an empty name.
    while (length < text.size() && (NameStart(text[length], colonAllowed) ||
                                    (length > 0 && text[length] >= '0' && text[length] <= '9'))) {
        ++length;
    }
    std::string name(text.substr(0, length));
    text.remove_prefix(length);
    return name;
}

// The label set "{a="x",b="y"}" at the front of text, taken off it; false when it is broken.
bool TakeLabels(std::string_view& text) {
    // A missing brace means there are no labels, which is allowed, and nothing is consumed.
    if (text.empty() || text.front() != '{') return true;
    text.remove_prefix(1);
    for (;;) {
        // Each label must be a name followed directly by =" with no spaces between them.
        if (TakeName(text, false).empty() || text.substr(0, 2) != "=\"") return false;
        text.remove_prefix(2);
        for (;;) {
            if (text.empty() || text.front() == '\n') return false;
            const char c = text.front();
            text.remove_prefix(1);
            if (c == '"') break;
            // Only the escapes \\, \" and \n are accepted, and the escaped character is skipped so
            // that \" does not end the value.
            if (c == '\\') {
                if (text.empty() ||
                    (text.front() != '\\' && text.front() != '"' && text.front() != 'n'))
                    return false;
                text.remove_prefix(1);
            }
        }
        if (text.empty()) return false;
        const char next = text.front();
        text.remove_prefix(1);
        // A value is followed by either a comma and another label or the closing brace. {a="x",}
        // fails because the next TakeName comes back empty.
        if (next == '}') return true;
        if (next != ',') return false;
    }
}

bool IsNumber(const std::string& value) {
    // The three special spellings must match exactly. Any other value must be consumed by strtod
    // to its end, and any x, X, p or P refuses hexadecimal forms such as 0x1p3.
    if (value == "+Inf" || value == "-Inf" || value == "NaN") return true;
    char* end = nullptr;
    std::strtod(value.c_str(), &end);
    return !value.empty() && *end == '\0' && value.find_first_of("xXpP") == std::string::npos;
}

}  // namespace

PrometheusSamples ParsePrometheusText(const std::string& text) {
    PrometheusSamples samples;
    // Text without a final line feed is refused before any line is read. Empty text passes and
    // gives no samples.
    if (!text.empty() && text.back() != '\n') {
        samples.error = "no line feed at the end";
        return samples;
    }
    std::istringstream lines(text);
    std::string line;
    std::set<std::string> typed;
    std::set<std::string> helped;
    std::string family;
    for (int number = 1; std::getline(lines, line); ++number) {
        // The reason and the line number go into the message, and a copy of the samples gathered
        // so far is returned with error set.
        auto refuse = [&](const std::string& why) {
            samples.error = "line " + std::to_string(number) + " (" + why + "): " + line;
            return samples;
        };
        std::string_view rest = line;
        if (rest.substr(0, 7) == "# HELP ") {
            rest.remove_prefix(7);
            const std::string name = TakeName(rest, true);
            // A HELP line needs a space after the name. Its text beyond that is not checked.
            if (name.empty() || rest.substr(0, 1) != " ") return refuse("HELP");
            if (!helped.insert(name).second) return refuse("second HELP");
            family = name;
            continue;
        }
        if (rest.substr(0, 7) == "# TYPE ") {
            rest.remove_prefix(7);
            const std::string name = TakeName(rest, true);
            // After the name, rest must equal one of these strings exactly, so trailing text or a
            // doubled space is refused.
            const std::set<std::string_view> types = {" counter", " gauge", " histogram",
                                                      " summary", " untyped"};
            if (name.empty() || !types.count(rest)) return refuse("TYPE");
            if (!typed.insert(name).second) return refuse("second TYPE");
            family = name;
            continue;
        }
        // Any other line must be a sample. An empty line and a comment other than HELP or TYPE
        // fail here because '#' cannot start a name.
        const std::string name = TakeName(rest, true);
        if (name.empty() || !TakeLabels(rest)) return refuse("not a sample");
        if (rest.substr(0, 1) != " ") return refuse("not a sample");
        const std::string value(rest.substr(1));
        if (!IsNumber(value)) return refuse("value");
        // The sample's name must equal the last HELP or TYPE name exactly, and that name must
        // already be typed. For example, x_total after "# TYPE x counter" is refused, and so is a
        // sample after HELP alone.
        if (name != family || !typed.count(family)) {
            return refuse("sample outside its metric's lines");
        }
        // The key is the line without its value and the space before it: up{job="a"} 1 gives
        // up{job="a"}.
        const std::string key = line.substr(0, line.size() - value.size() - 1);
        // emplace fails on a key already present, so an exact repeat of name and labels is
        // refused.
        if (!samples.values.emplace(key, value).second) return refuse("sample twice");
    }
    return samples;
}

}  // namespace pelorin::testing
