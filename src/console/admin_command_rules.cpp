/*
 * Completes a send-log recipient: "ops" with server "srv" becomes "ops@srv".
 */
#include "console/admin_command_rules.h"

namespace pelorin {

std::string CompleteRecipient(const std::string& recipient, const std::string& serverAddress) {
    if (recipient.find('@') != std::string::npos) return recipient;
    return recipient + "@" + serverAddress;
}

}  // namespace pelorin
