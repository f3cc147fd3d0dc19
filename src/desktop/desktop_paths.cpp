/*
 * Path arithmetic on UTF-8 strings, kept free of Windows calls. It measures text in UTF-16 units,
 * takes a program's folder, and builds a shortcut path checked against kPathLimit.
 */
#include "desktop/desktop_paths.h"

namespace pelorin {

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte
        // Only lead bytes are counted; a lead of F0 or more starts a four-byte sequence, which
        // needs a surrogate pair.
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string ModuleDirectoryOf(std::string_view fullPath) {
    const std::size_t slash = fullPath.find_last_of("\\/");
    if (slash != std::string_view::npos) return std::string(fullPath.substr(0, slash + 1));
    // A drive without a folder ("C:prog.exe") keeps only its drive.
    if (fullPath.size() >= 2 && fullPath[1] == ':') return std::string(fullPath.substr(0, 2));
    return {};
}

std::optional<std::string> JoinShortcutPath(std::string_view programsFolder,
                                            std::string_view subfolder, std::string_view name) {
    std::string path(programsFolder);
    path += '\\';
    path += subfolder;
    path += '\\';
    path += name;
    path += ".lnk";
    // The +1 is the terminator that kPathLimit includes: a path of 259 units fits, and one of 260
    // does not.
    if (Utf16Length(path) + 1 > kPathLimit) return std::nullopt;
    return path;
}

}  // namespace pelorin
