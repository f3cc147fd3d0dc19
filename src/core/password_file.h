#pragma once

#include <string>

namespace pelorin {

// The password a password file holds: its whole content less one trailing line end (LF or
// CR LF), so that a file written by an editor on Linux or on Windows gives the same password.
// Nothing else is trimmed: blanks and a lone CR are part of the password.
std::string PasswordFromFileContent(std::string content);

}  // namespace pelorin
