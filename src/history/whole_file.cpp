/*
 * Reads a file in binary by opening it at its end to learn the size, sizing the string to match,
 * then reading from the start.
 */
#include "history/whole_file.h"

#include <fstream>

namespace pelorin {

bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(bytes.data(), size));
}

}  // namespace pelorin
