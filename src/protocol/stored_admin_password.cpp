#include "protocol/stored_admin_password.h"

namespace pelorin {
namespace {

// The process-wide value; UI thread only, so nothing guards it.
std::string storedAdminPassword;

}  // namespace

std::string GetStoredPassword() {
    return storedAdminPassword;
}

void SetStoredPassword(const std::string& value) {
    storedAdminPassword = value;
}

}  // namespace pelorin
