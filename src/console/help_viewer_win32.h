#pragma once

#include <windows.h>

#include <string>

namespace pelorin {

// Opens the help file for a window: the whole file as the shell opens it, or one page of it
// in the system's help viewer, which alone takes a page within the file. Tests put a
// recorder in its place.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // `page` empty: the file at its start page.
    virtual void Open(HWND owner, const std::string& helpFile, const std::string& page) const;
};

}  // namespace pelorin
