#include "reply_code.h"

namespace pelorin::admin {

std::optional<int> LeadingReplyCode(std::string_view line) {
    if (line.size() < 3) return std::nullopt;
    int code = 0;
    for (char c : line.substr(0, 3)) {
        if (c < '0' || c > '9') return std::nullopt;
        code = code * 10 + (c - '0');
    }
    return code;
}

bool IsContinuationLine(std::string_view line) {
    return line.size() > 3 && line[3] == '-';
}

}  // namespace pelorin::admin
