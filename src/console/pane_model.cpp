#include "console/pane_model.h"

#include <ctime>
#include <utility>

namespace pelorin {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

void AppendTwoDigits(std::string& out, int value) {
    out += static_cast<char>('0' + (value / 10) % 10);
    out += static_cast<char>('0' + value % 10);
}

struct Prefix {
    std::string_view text;
    LineKind kind;
};

// The first match wins, so "|||L|||x" is a reply that keeps its "L|||".
constexpr Prefix kPrefixes[] = {
    {"|||", LineKind::Reply},
    {"ERR-", LineKind::Error},
    {"L|||", LineKind::AltReply},
    {"WARN", LineKind::Warning},
};

}  // namespace

Colour ColourOf(LineKind kind) {
    switch (kind) {
        case LineKind::Reply:
            return kReplyColour;
        case LineKind::Error:
            return kErrorColour;
        case LineKind::AltReply:
            return kAltReplyColour;
        case LineKind::Warning:
            return kWarningColour;
        case LineKind::Plain:
            break;
    }
    return kPlainColour;
}

RoutedLine RouteReport(std::string_view report) {
    const std::string_view trimmed = Trimmed(report);
    for (const Prefix& prefix : kPrefixes) {
        if (trimmed.starts_with(prefix.text)) {
            return {prefix.kind, std::string(trimmed.substr(prefix.text.size())),
                    prefix.kind == LineKind::Error};
        }
    }
    return {LineKind::Plain, std::string(trimmed), false};
}

std::string DisplayForm(std::string_view text) {
    std::string unescaped;
    unescaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unescaped += text[i];
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
    std::string shown;
    shown.reserve(unescaped.size());
    for (char c : unescaped) {
        if (c != '\r' && c != '\n') shown += c;
    }
    return shown;
}

std::string FormatStamp(int hour, int minute, int second) {
    std::string stamp;
    stamp.reserve(11);
    stamp += '[';
    AppendTwoDigits(stamp, hour);
    stamp += ':';
    AppendTwoDigits(stamp, minute);
    stamp += ':';
    AppendTwoDigits(stamp, second);
    stamp += "] ";
    return stamp;
}

std::string SeparatorText() {
    return std::string(kSeparatorLength, '-');
}

namespace {

TimeOfDay LocalTimeAt(std::time_t at) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &at);
#else
    localtime_r(&at, &local);
#endif
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace

TimeOfDay LocalTimeOfDay() {
    return LocalTimeAt(std::time(nullptr));
}

TimeOfDay LocalClock::operator()() {
    const std::time_t now = std::time(nullptr);
    if (static_cast<std::int64_t>(now) != second) {
        time = LocalTimeAt(now);
        second = static_cast<std::int64_t>(now);
    }
    return time;
}

PaneModel::PaneModel(PaneClock clock) : clock(std::move(clock)) {}

// Writers swallow every failure (out of memory, a view that throws): the entry, or the rest of
// the writer's steps, is simply missing. Nothing is reported.
void PaneModel::Report(std::string_view text) {
    try {
        const RoutedLine line = RouteReport(text);
        AddKind(line.kind, line.text);
        if (line.showWindow && observer) observer->OnShowWindowRequested();
    } catch (...) {
    }
}

void PaneModel::AddLine(std::string_view text, int red, int green, int blue) {
    try {
        AppendStamped(text, RgbColour(red, green, blue));
    } catch (...) {
    }
}

void PaneModel::AddKind(LineKind kind, std::string_view text) {
    try {
        AppendStamped(text, ColourOf(kind));
        Append(SeparatorText(), kSeparatorColour);
    } catch (...) {
    }
}

void PaneModel::AddSeparator() {
    try {
        Append(SeparatorText(), kSeparatorColour);
    } catch (...) {
    }
}

void PaneModel::AppendStamped(std::string_view text, Colour colour) {
    std::string shown = DisplayForm(text);
    const TimeOfDay now = clock ? clock() : TimeOfDay{};
    Append(FormatStamp(now.hour, now.minute, now.second) + shown, colour);
}

void PaneModel::Append(std::string text, Colour colour) {
    // More than 500 entries: the oldest goes first, so the pane never holds more than 501.
    if (entries.size() >= kPaneCapacity) {
        entries.pop_front();
        if (selected >= 0) --selected;
        if (observer) observer->OnFirstEntryRemoved();
    }
    PaneEntry entry{std::move(text), colour};
    if (observer && !observer->OnEntryAppended(entry)) {
        selected = -1;
        observer->OnSelect(-1);
        return;
    }
    entries.push_back(std::move(entry));
    selected = static_cast<int>(entries.size()) - 1;
    if (observer) observer->OnSelect(selected);
}

}  // namespace pelorin
