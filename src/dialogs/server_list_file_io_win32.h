#pragma once

#include <windows.h>

#include <string>

namespace pelorin::dialogs {

// The server list file's bytes, read whole, or the system's reason for failing. A file over
// kMaxServerListFileBytes is not read: `tooLarge` says so.
bool ReadListFileBytes(const std::wstring& path, std::string& bytes, bool& tooLarge,
                       std::string& reason);

// Writes the bytes in place of the file, or gives the system's reason for failing.
bool WriteListFileBytes(const std::wstring& path, const std::string& bytes, std::string& reason);

}  // namespace pelorin::dialogs
