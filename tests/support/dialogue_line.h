#pragma once

#include <string>

#include "protocol/admin_vocabulary.h"

namespace pelorin::testing {

// One client line of a dialogue: as it goes on the wire, and as the pane shows it.
struct DialogueLine {
    std::string wire;
    std::string shown;
};

inline DialogueLine Plain(const std::string& wire) {
    return {wire, wire};
}

// A line that carries a password: shown as the mask, never as its base64 text.
inline DialogueLine Secret(const std::string& wire) {
    return {wire, std::string(kMaskedLine)};
}

}  // namespace pelorin::testing
