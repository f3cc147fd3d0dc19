/*
 * Reads this test program's own compiled resources so tests can compare them with what Windows
 * builds from them. ResourceBytes finds and locks one resource in the running module, and
 * ReadDialogTemplate and ReadGroupDirectory walk those bytes with the local Reader. Reader
 * advances one offset and turns any read past the end into a test failure that yields zero, so a
 * truncated resource ends the walk instead of crashing. IconImageWidth inspects one icon image
 * directly, and IconPixels flattens a live icon's colour and mask bitmaps for comparison.
 * CreatePlainDialog and MapDialogUnits give the live-window side of the dialog checks.
 */
#include "resources/resource_reading.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pelorin::testing {
namespace {

// Walks a resource's bytes; reading past the end fails the test instead of the process.
class Reader {
public:
    explicit Reader(std::span<const std::byte> bytes) : bytes(bytes) {}
    template <typename T>
    T Read() {
        // Value-initialised so a short read hands back zero, which also ends ReadString's loop and
        // makes SkipNameOrOrdinal take the string branch.
        T value{};
        if (offset + sizeof(T) > bytes.size()) {
            ADD_FAILURE() << "resource ends early at byte " << offset;
            return value;
        }
        // memcpy rather than a cast, because offsets inside a template need not be aligned for T.
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
        offset += sizeof(T);
        return value;
    }
    std::wstring ReadString() {
        std::wstring text;
        // Stops at the terminating zero or when Read fails at the end, since a failed Read returns
        // L'\0'.
        for (wchar_t ch = Read<wchar_t>(); ch != L'\0' && offset <= bytes.size();
             ch = Read<wchar_t>()) {
            text.push_back(ch);
        }
        return text;
    }
    // A name or ordinal: 0xFFFF then a number, or a string.
    void SkipNameOrOrdinal() {
        if (Read<WORD>() == 0xFFFF) {
            Read<WORD>();
            return;
        }
        // Steps back so the string is read from its first character, which was consumed by the
        // test above.
        offset -= sizeof(WORD);
        ReadString();
    }
    // Rounds up to the next multiple of four, for example 13 becomes 16, and 16 stays 16.
    void AlignToDword() { offset = (offset + 3) & ~size_t{3}; }
    // False once every byte has been consumed, which lets the item loops stop early on a short
    // template.
    bool ok() const { return offset < bytes.size(); }

private:
    std::span<const std::byte> bytes;
    size_t offset = 0;
};

}  // namespace

std::span<const std::byte> ResourceBytes(int id, LPCWSTR type) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    // The module is this executable, so only resources linked into the test program are found.
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!info) return {};
    HGLOBAL loaded = ::LoadResource(module, info);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) return {};
    // The span points into the loaded module image; nothing is copied, and an empty span means not
    // found or not loadable.
    return {static_cast<const std::byte*>(data), ::SizeofResource(module, info)};
}

DialogTemplate ReadDialogTemplate(int id) {
    DialogTemplate header;
    const auto bytes = ResourceBytes(id, RT_DIALOG);
    if (bytes.empty()) {
        ADD_FAILURE() << "no dialog template " << id;
        return header;
    }
    Reader reader(bytes);
    const WORD version = reader.Read<WORD>();
    const WORD signature = reader.Read<WORD>();
    // An extended template starts with version 1 and the signature 0xFFFF; a classic DLGTEMPLATE
    // begins with its style instead.
    if (version != 1 || signature != 0xFFFF) {
        ADD_FAILURE() << "template " << id << " is not an extended dialog template";
        return header;
    }
    reader.Read<DWORD>();  // help id
    header.exStyle = reader.Read<DWORD>();
    header.style = reader.Read<DWORD>();
    header.itemCount = reader.Read<WORD>();
    reader.Read<short>();  // x
    reader.Read<short>();  // y
    header.cx = reader.Read<short>();
    header.cy = reader.Read<short>();
    reader.SkipNameOrOrdinal();  // menu
    reader.SkipNameOrOrdinal();  // window class
    header.title = reader.ReadString();
    // The font block is present only when the style carries DS_SETFONT; reading it otherwise would
    // shift every later field.
    if (header.style & DS_SETFONT) {
        header.pointSize = reader.Read<WORD>();
        reader.Read<WORD>();  // weight
        reader.Read<BYTE>();  // italic
        reader.Read<BYTE>();  // character set
        header.typeface = reader.ReadString();
    }
    // If the bytes run out first, itemStyles ends up shorter than itemCount.
    for (int i = 0; i < header.itemCount && reader.ok(); ++i) {
        // Each item template starts on a four-byte boundary, counted from the start of the
        // resource.
        reader.AlignToDword();
        reader.Read<DWORD>();  // help id
        reader.Read<DWORD>();  // extended style
        header.itemStyles.push_back(reader.Read<DWORD>());
        for (int field = 0; field < 4; ++field) reader.Read<short>();  // x, y, cx, cy
        reader.Read<DWORD>();                                          // id
        reader.SkipNameOrOrdinal();                                    // class
        reader.SkipNameOrOrdinal();                                    // title
        const WORD extra = reader.Read<WORD>();
        // Skips the creation data, whose length in bytes comes from the word just read.
        for (WORD b = 0; b < extra; ++b) reader.Read<BYTE>();
    }
    return header;
}

std::vector<GroupEntry> ReadGroupDirectory(int id, LPCWSTR groupType) {
    std::vector<GroupEntry> entries;
    const auto bytes = ResourceBytes(id, groupType);
    if (bytes.empty()) return entries;
    Reader reader(bytes);
    reader.Read<WORD>();  // reserved
    reader.Read<WORD>();  // type
    const int count = reader.Read<WORD>();
    // Compares the resource type pointer itself, so only the RT_GROUP_CURSOR value selects the
    // cursor layout, and any other type is read as an icon group.
    const bool cursor = groupType == RT_GROUP_CURSOR;
    for (int i = 0; i < count && reader.ok(); ++i) {
        GroupEntry entry;
        if (cursor) {
            entry.width = reader.Read<WORD>();
            entry.height = reader.Read<WORD>() / 2;  // colour and mask images stacked
        } else {
            const BYTE width = reader.Read<BYTE>();
            const BYTE height = reader.Read<BYTE>();
            // An icon entry stores its size in one byte, so 0 means 256.
            entry.width = width ? width : 256;
            entry.height = height ? height : 256;
            reader.Read<BYTE>();  // colour count
            reader.Read<BYTE>();  // reserved
        }
        reader.Read<WORD>();  // planes
        entry.bitCount = reader.Read<WORD>();
        reader.Read<DWORD>();  // bytes in resource
        // The id of the RT_ICON or RT_CURSOR image that holds this entry's pixels, for use with
        // IconImageWidth.
        entry.imageId = reader.Read<WORD>();
        entries.push_back(entry);
    }
    return entries;
}

int IconImageWidth(int imageId) {
    const auto bytes = ResourceBytes(imageId, RT_ICON);
    static constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G'};
    // At least 24 bytes are needed to reach the big-endian width that follows the 8-byte PNG
    // signature and the IHDR chunk's length and type.
    if (bytes.size() >= 24 && std::memcmp(bytes.data(), kPngSignature, 4) == 0) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        return (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];  // IHDR width
    }
    // A missing or too-short image yields 0.
    if (bytes.size() < sizeof(BITMAPINFOHEADER)) return 0;
    BITMAPINFOHEADER info;
    std::memcpy(&info, bytes.data(), sizeof info);
    return info.biWidth;
}

namespace {

std::vector<std::uint32_t> BitmapPixels(HBITMAP bitmap) {
    BITMAP shape{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof shape, &shape)) return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = shape.bmWidth;
    // A negative height asks GetDIBits for top-down rows, so the first pixel is the top-left one.
    info.bmiHeader.biHeight = -shape.bmHeight;
    info.bmiHeader.biPlanes = 1;
    // 32 bits per pixel with BI_RGB gives exactly one uint32 per pixel, matching the vector's
    // size.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(shape.bmWidth) * shape.bmHeight);
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, shape.bmHeight, pixels.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

}  // namespace

std::vector<std::uint32_t> IconPixels(HICON icon) {
    ICONINFO info{};
    if (!icon || !::GetIconInfo(icon, &info)) return {};
    // An icon without a colour bitmap yields an empty colour part, so only its mask contributes.
    auto pixels = BitmapPixels(info.hbmColor);
    const auto mask = BitmapPixels(info.hbmMask);
    pixels.insert(pixels.end(), mask.begin(), mask.end());
    // GetIconInfo hands the caller its own bitmaps, which must be deleted once the pixels are
    // read.
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    return pixels;
}

namespace {
INT_PTR CALLBACK PlainDialogProc(HWND, UINT, WPARAM, LPARAM) {
    // Returning FALSE leaves every message to the dialog manager, and for WM_INITDIALOG it also
    // keeps the dialog manager from moving the focus.
    return FALSE;
}
}  // namespace

win::Window CreatePlainDialog(int id) {
    // A modeless dialog with no owner; CreateDialogParamW returns null when the template is
    // missing.
    return win::Window(::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                            nullptr, PlainDialogProc, 0));
}

RECT MapDialogUnits(HWND dialog, int x, int y, int width, int height) {
    // The dialog manager scales a control's position and its size each on their own, so the
    // far edge is the scaled origin plus the scaled size (not the scaled far edge).
    RECT scaled{x, y, width, height};
    ::MapDialogRect(dialog, &scaled);
    // For example, if x 10 maps to 15 and width 20 maps to 30, the result spans 15 to 45. Before
    // mapping, right and bottom hold the width and height.
    return {scaled.left, scaled.top, scaled.left + scaled.right, scaled.top + scaled.bottom};
}

}  // namespace pelorin::testing
