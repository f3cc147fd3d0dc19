/*
 * Fills the program's own texts from the table of a language, and decides that language from a
 * locale name, the environment, a Windows UI language id or the --lang value. Messages::Fill does
 * the lookup and the placeholder substitution, and both call operators funnel into it. The
 * Language functions are independent of one another; the caller decides which source applies.
 */
#include "messages.h"

#include <cctype>

namespace pelorin::admin {

namespace {

// A byte-wise, ASCII case-insensitive prefix test. Bytes are cast to unsigned char because
// std::tolower is undefined for negative values. For example, "ZH_tw.UTF-8" starts with "zh_TW".
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

// Equal lengths plus a matching prefix make a whole-string match that ignores case.
bool SameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

}  // namespace

// The views refer to the caller's strings, which live until the end of the full expression that
// calls this, so they outlast Fill.
std::string Messages::operator()(Text id, std::initializer_list<std::string_view> arguments) const {
    return Fill(id, std::vector<std::string_view>(arguments));
}

// An empty message has id kCount. Returning here keeps Fill from indexing one entry past the end
// of the table.
std::string Messages::operator()(const Message& message) const {
    if (message.Empty()) return {};
    return Fill(message.id, std::vector<std::string_view>(message.arguments.begin(),
                                                          message.arguments.end()));
}

// "{n}" takes the n-th argument; the arguments themselves are never read for placeholders.
std::string Messages::Fill(Text id, const std::vector<std::string_view>& arguments) const {
    // Every language other than Traditional Chinese reads the English table.
    const TextEntry* table =
        language == Language::kTraditionalChinese ? TraditionalChineseTexts() : EnglishTexts();
    // The entry is taken by position, not found by its id field, so each table must list its texts
    // in the order of Text.
    std::string_view pattern = table[static_cast<std::size_t>(id)].text;
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
            pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            std::size_t index = static_cast<std::size_t>(pattern[i + 1] - '1');
            // A placeholder with no matching argument is dropped. For example, "{3}" with two
            // arguments produces nothing.
            if (index < arguments.size()) out += arguments[index];
            // Skips the digit, and the loop's ++i then steps past the closing brace.
            i += 2;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

Language LanguageOfLocale(std::string_view locale) {
    // The prefix must be followed by the end of the name, a "." codeset or an "@" modifier. So
    // "zh_TW", "zh_hk.UTF-8" and "zh_TW@x" match, but "zh_TWX" does not.
    for (std::string_view chinese : {"zh_TW", "zh_HK"}) {
        if (!StartsWithNoCase(locale, chinese)) continue;
        if (locale.size() == chinese.size() || locale[chinese.size()] == '.' ||
            locale[chinese.size()] == '@') {
            return Language::kTraditionalChinese;
        }
    }
    return Language::kEnglish;
}

Language LanguageOfEnvironment(const std::optional<std::string>& lcAll,
                               const std::optional<std::string>& lcMessages,
                               const std::optional<std::string>& lang) {
    // The first variable that is set and not empty decides, even when it names another language.
    // LC_ALL=C with LANG=zh_TW gives English.
    for (const std::optional<std::string>* value : {&lcAll, &lcMessages, &lang}) {
        if (*value && !(*value)->empty()) return LanguageOfLocale(**value);
    }
    return Language::kEnglish;
}

Language LanguageOfWindowsUi(unsigned short languageId) {
    constexpr unsigned short kChineseTraditional = 0x0404;
    constexpr unsigned short kChineseHongKong = 0x0C04;
    // Only these two exact ids give Traditional Chinese; any other id gives English.
    return languageId == kChineseTraditional || languageId == kChineseHongKong
               ? Language::kTraditionalChinese
               : Language::kEnglish;
}

std::optional<Language> LanguageOfOption(std::string_view value) {
    // The whole value must match, ignoring case: "zh-tw" and "ZH_TW" are accepted, but "zh" and
    // "zh-TW.UTF-8" are not. nullopt leaves the caller to report the value as wrong.
    if (SameNoCase(value, "zh-TW") || SameNoCase(value, "zh_TW")) {
        return Language::kTraditionalChinese;
    }
    if (SameNoCase(value, "en")) return Language::kEnglish;
    return std::nullopt;
}

}  // namespace pelorin::admin
