#pragma once

#include <string>

namespace pelorin {

// A send-log recipient without "@" is completed with "@" and the server's address.
std::string CompleteRecipient(const std::string& recipient, const std::string& serverAddress);

}  // namespace pelorin
