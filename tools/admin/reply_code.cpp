#include "reply_code.h"

namespace pelorin::admin {

// True once a hyphen sits in the fourth position, as in "250-".
bool IsContinuationLine(std::string_view line) {
    return line.size() > 3 && line[3] == '-';
}

}  // namespace pelorin::admin
