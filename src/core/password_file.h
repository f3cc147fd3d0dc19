#pragma once

#include <cstddef>
#include <string>

namespace pelorin {

// The password a password file holds: its whole content less one trailing line end (LF or
// CR LF), so that a file written by an editor on Linux or on Windows gives the same password.
// Nothing else is trimmed: blanks and a lone CR are part of the password.
std::string PasswordFromFileContent(std::string content);

// A password is a line; a file larger than this is not a password file (a log or a device
// named by mistake), and no more than this is ever read from one.
inline constexpr std::size_t kMaxPasswordFileBytes = 1024;

enum class PasswordFileRead { kRead, kCannotOpen, kNotRegularFile, kTooLarge };

#ifndef _WIN32
// Reads a password file without ever waiting on it: opened non-blocking and refused unless it
// is a regular file (a FIFO without a writer, a terminal, /dev/zero) of at most
// kMaxPasswordFileBytes.
PasswordFileRead ReadPasswordFile(const std::string& path, std::string& content);
#endif

}  // namespace pelorin
