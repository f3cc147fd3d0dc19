#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelorin::refserver {

// Passwords are kept only as salted yescrypt hashes ("$y$...") made by libcrypt.
// A password with a NUL byte cannot be hashed (crypt(3) takes C strings): no hash, no match.
std::optional<std::string> HashPassword(std::string_view password);
bool PasswordMatches(std::string_view password, const std::string& hash);

// True for text that has the shape of a hash this server writes.
bool LooksLikePasswordHash(std::string_view text);

}  // namespace pelorin::refserver
