#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/child_rect.h"
#include "win/handles.h"

namespace pelorin::testing {

// The raw bytes of one resource of this program; empty when it does not exist.
std::span<const std::byte> ResourceBytes(int id, LPCWSTR type);

// The fields of an extended dialog template that its author chooses: the header, and the
// style each control is created with (the live window may drop bits, e.g. an unneeded
// scroll bar's WS_VSCROLL).
struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    int itemCount = 0;
    int cx = 0;
    int cy = 0;
    std::wstring title;
    int pointSize = 0;
    std::wstring typeface;
    std::vector<DWORD> itemStyles;
};
// Fails the calling test (and returns what it read) when the template is not a DIALOGEX.
DialogTemplate ReadDialogTemplate(int id);

// Width and height of every image listed in an icon or cursor group.
struct GroupEntry {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int imageId = 0;
};
std::vector<GroupEntry> ReadGroupDirectory(int id, LPCWSTR groupType);

// Pixel width of one RT_ICON image, whether stored as a DIB or as PNG.
int IconImageWidth(int imageId);

// The icon's colour image as 32-bit pixels, top row first, followed by its mask; two icons
// with the same result show the same picture.
std::vector<std::uint32_t> IconPixels(HICON icon);

// Creates a dialog from one of the program's templates with a procedure that handles
// nothing, so the window is exactly what the dialog manager makes of the template. The focus
// is left alone: a push button given the focus would take the default-button style.
win::Window CreatePlainDialog(int id);

// Dialog units to pixels for a dialog window, as a rectangle relative to its client area.
RECT MapDialogUnits(HWND dialog, int x, int y, int width, int height);

}  // namespace pelorin::testing
