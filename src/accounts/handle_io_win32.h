#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "accounts/bulk_files.h"

namespace pelorin::win32_file {

std::string LastErrorText();

// The whole text at the end of the file (the handle is opened for appending alone).
bool AppendAll(HANDLE file, std::string_view text, std::string& reason);

// The file from its start, through the handle the run holds.
FileRead ReadFromStart(HANDLE file, std::size_t maxBytes, std::string& content,
                       std::string& reason);

}  // namespace pelorin::win32_file
