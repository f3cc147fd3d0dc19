// The program's pictures, menu, texts, manifest and version, loaded as the program loads them.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "resources/resource_reading.h"
#include "win/handles.h"
#include "win/text.h"

namespace pelorin::testing {
namespace {

using win::Widen;

// Icon resource ids that both icon tests walk. Each id must have an icon group in the executable
// and must load through LoadImageW.
constexpr int kIconIds[] = {128, 141, 142, 143, 149, 159, 161, 173, 175, 176, 178};
// Square pixel sizes that every icon group must list and load at. The first test adds 64 for two
// ids only, so most groups list exactly these eight sizes.
constexpr int kIconSizes[] = {16, 20, 24, 30, 32, 36, 40, 48};

// Resources are read from the running executable itself, which is the module that holds the
// program's pictures, menu and templates.
HMODULE Program() {
    return ::GetModuleHandleW(nullptr);
}

// Measurements read back from a loaded icon. All zeros means GetIconInfo failed, so the callers'
// size checks fail instead of reading garbage.
struct IconShape {
    int width = 0;
    int height = 0;
    bool hasColour = false;
};

// Measures the colour bitmap when there is one, otherwise the mask. A monochrome mask stacks the
// AND and XOR halves, so its height is halved: a 32 x 64 mask gives a 32 x 32 shape.
IconShape ShapeOf(HICON icon) {
    IconShape shape;
    ICONINFO info{};
    // On failure no bitmaps were handed out, so returning the zeroed shape leaks nothing.
    if (!::GetIconInfo(icon, &info)) return shape;
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    shape.width = bitmap.bmWidth;
    // Only a mask-only icon has the doubled height. A colour bitmap already has the icon's own
    // height, so it is taken as it is.
    shape.height = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
    shape.hasColour = info.hbmColor != nullptr;
    // GetIconInfo hands the caller new bitmaps. Deleting both keeps the loop over every id and
    // size from piling up GDI objects.
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return shape;
}

// For each id, the group directory must list square entries whose stored image really has the
// stated width, and together they must list exactly the expected sizes. Loading at each size must
// then give an icon of exactly that size, in colour.
TEST(Icons, EachHoldsItsOwnImageAtEverySize) {
    for (const int id : kIconIds) {
        SCOPED_TRACE("icon " + std::to_string(id));
        // The group must list every size itself: LoadImage would quietly stretch another one.
        std::set<int> listed;
        // Comparing the set of listed widths (not a count) means a duplicate entry collapses,
        // while a missing or extra size makes the comparison at the end of this loop fail.
        for (const GroupEntry& entry : ReadGroupDirectory(id, RT_GROUP_ICON)) {
            EXPECT_EQ(entry.width, entry.height);
            // Compares the directory's claim with the image stored under entry.imageId, so an
            // entry pointing at an image of another size is caught.
            EXPECT_EQ(IconImageWidth(entry.imageId), entry.width) << "image " << entry.imageId;
            listed.insert(entry.width);
        }
        std::set<int> expected(std::begin(kIconSizes), std::end(kIconSizes));
        // Shown at the system's icon size: 64 pixels at 200 %.
        if (id == IDI_APP || id == IDI_ADMIN_PASSWORD) expected.insert(64);
        EXPECT_EQ(listed, expected);
        for (const int size : kIconSizes) {
            // The exact size is requested with LR_DEFAULTCOLOR and without LR_DEFAULTSIZE, so the
            // shape check below sees whatever image LoadImageW picked for that size.
            win::Icon icon(static_cast<HICON>(::LoadImageW(
                Program(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
            ASSERT_TRUE(icon) << "size " << size;
            const IconShape shape = ShapeOf(icon.Get());
            EXPECT_EQ(shape.width, size);
            EXPECT_EQ(shape.height, size);
            // A false flag would mean the loader gave back a mask-only, monochrome icon.
            EXPECT_TRUE(shape.hasColour);
        }
    }
}

// Loads every id at 32 pixels and compares its pixels with each icon loaded before it. With eleven
// ids this makes 55 pairwise comparisons.
TEST(Icons, NoTwoShowTheSamePicture) {
    std::vector<std::pair<int, std::vector<std::uint32_t>>> pictures;
    for (const int id : kIconIds) {
        win::Icon icon(static_cast<HICON>(
            ::LoadImageW(Program(), MAKEINTRESOURCEW(id), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR)));
        ASSERT_TRUE(icon) << id;
        // An empty array would make every comparison trivially unequal, so it is rejected before
        // being compared.
        auto pixels = IconPixels(icon.Get());
        ASSERT_FALSE(pixels.empty()) << id;
        for (const auto& [other, otherPixels] : pictures) {
            EXPECT_NE(pixels, otherPixels) << "icons " << other << " and " << id << " are the same";
        }
        // Stored only after the comparisons, so an icon is never compared with itself.
        pictures.emplace_back(id, std::move(pixels));
    }
}

// The cursor group must hold one 32 x 32 one-bit image. Once loaded, it must be a cursor with its
// hot spot at (0,0) and no colour bitmap, and its mask must be 32 x 64.
TEST(HandCursor, IsA32PixelMonochromeHandWithItsHotSpotOnTheFingerTip) {
    const auto entries = ReadGroupDirectory(IDCUR_HAND, RT_GROUP_CURSOR);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].width, 32);
    EXPECT_EQ(entries[0].height, 32);
    EXPECT_EQ(entries[0].bitCount, 1);

    win::Cursor cursor(static_cast<HCURSOR>(
        ::LoadImageW(Program(), MAKEINTRESOURCEW(IDCUR_HAND), IMAGE_CURSOR, 32, 32, 0)));
    ASSERT_TRUE(cursor);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(cursor.Get(), &info));
    win::Bitmap mask(info.hbmMask);
    win::Bitmap colour(info.hbmColor);
    // fIcon false marks the handle as a cursor, for which the hot spot fields are the click point.
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 0u);
    EXPECT_EQ(info.yHotspot, 0u);
    EXPECT_FALSE(colour) << "a monochrome cursor has no colour image";
    BITMAP shape{};
    ASSERT_TRUE(::GetObjectW(mask.Get(), sizeof shape, &shape));
    EXPECT_EQ(shape.bmWidth, 32);
    EXPECT_EQ(shape.bmHeight, 64) << "AND mask over XOR image";

    // The hot spot pixel must be drawn (AND bit clear): the click lands where the hand points.
    const auto pixels = IconPixels(cursor.Get());  // mask only: 32 x 64, top row first
    // 32 x 64 = 2048 values, one per mask pixel.
    ASSERT_EQ(pixels.size(), 32u * 64u);
    // pixels[0] is the top-left pixel, the hot spot. The top byte is masked off so that only the
    // 24 colour bits are tested for zero.
    EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0u) << "transparent at the hot spot";
    // Counts only the first 32 * 32 = 1024 values, the AND half. At least 101 of them must have
    // zero colour bits.
    const auto opaque = std::count_if(pixels.begin(), pixels.begin() + 32 * 32,
                                      [](std::uint32_t p) { return (p & 0xFFFFFFu) == 0; });
    EXPECT_GT(opaque, 100) << "the hand is hardly drawn";
}

// Loads the banner at its stored size (0, 0 and no flags) and compares it, in pixels, with areas
// of the console template mapped through that dialog's font.
TEST(Banner, FillsTheBannerHeightAndStopsAtTheStatusFrame) {
    win::Bitmap banner(static_cast<HBITMAP>(
        ::LoadImageW(Program(), MAKEINTRESOURCEW(IDB_BANNER), IMAGE_BITMAP, 0, 0, 0)));
    ASSERT_TRUE(banner);
    BITMAP shape{};
    ASSERT_TRUE(::GetObjectW(banner.Get(), sizeof shape, &shape));

    const win::Window console = CreatePlainDialog(IDD_CONSOLE);
    ASSERT_TRUE(console);
    // The same box the console table gives its banner row, measured from the client origin.
    const RECT area = MapDialogUnits(console.Get(), 0, 0, 375, 55);
    // The rectangle of the console table's status group box (id 1083).
    const RECT statusFrame = MapDialogUnits(console.Get(), 142, 6, 222, 45);
    std::printf("banner %ldx%ld pixels, its area %ldx%ld\n", shape.bmWidth, shape.bmHeight,
                area.right, area.bottom);
    // The picture is drawn for the window's 8-point font; a couple of pixels are rounding.
    EXPECT_NEAR(shape.bmHeight, area.bottom, 2);
    // The banner stands above the status line's frame: it must end where that frame begins.
    EXPECT_LE(shape.bmWidth, statusFrame.left);
    // Together with the check above, the width must lie within (frameLeft - 8, frameLeft], so the
    // banner may stop up to 7 pixels short of the frame.
    EXPECT_GT(shape.bmWidth, statusFrame.left - 8);
}

// The menu resource must have one top item whose submenu holds three items in this order: the
// server list item, a separator, and the item with id 57665.
TEST(TrayMenu, HasOnePopupWithTheServerListAndTheExitItem) {
    win::Menu menu(::LoadMenuW(Program(), MAKEINTRESOURCEW(IDR_TRAY_MENU)));
    ASSERT_TRUE(menu);
    ASSERT_EQ(::GetMenuItemCount(menu.Get()), 1);
    // One 64-character buffer is reused for every menu string read below; longer texts would be
    // cut at 63 characters.
    wchar_t text[64] = {};
    ::GetMenuStringW(menu.Get(), 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"POPUP");
    HMENU popup = ::GetSubMenu(menu.Get(), 0);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(::GetMenuItemCount(popup), 3);
    EXPECT_EQ(::GetMenuItemID(popup, 0), static_cast<UINT>(IDM_SERVER_LIST));
    ::GetMenuStringW(popup, 0, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), Widen("伺服器清單(&L)..."));
    // The separator has no text, so it is recognised only by its MF_SEPARATOR state bit.
    EXPECT_TRUE(::GetMenuState(popup, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(::GetMenuItemID(popup, 2), 57665u);
    ::GetMenuStringW(popup, 2, text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), Widen("結束"));
}

TEST(Strings, AboutItemText) {
    const wchar_t* text = nullptr;
    // With a buffer length of 0, LoadStringW stores a read-only pointer into the string resource
    // instead of copying, and returns the length in characters.
    const int length = ::LoadStringW(Program(), IDS_ABOUT_MENU, reinterpret_cast<LPWSTR>(&text), 0);
    ASSERT_GT(length, 0);
    // The resource string is not null-terminated, so the wstring is built from the returned
    // length.
    EXPECT_EQ(std::wstring(text, static_cast<size_t>(length)), Widen("關於(A)..."));
}

// Checks that manifest resource 1 names the common controls assembly. It then checks that the
// loader applied it, by finding which module owns a new button's window procedure.
TEST(Manifest, BringsTheVersion6CommonControls) {
    const auto manifest = ResourceBytes(1, RT_MANIFEST);
    const std::string text(reinterpret_cast<const char*>(manifest.data()), manifest.size());
    EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);

    // The manifest only counts if the loader honoured it: a button is then made by the
    // common controls library, not by user32.
    win::Window button(::CreateWindowW(L"Button", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       Program(), nullptr));
    ASSERT_TRUE(button);
    // The class procedure a freshly made button starts with.
    const auto procedure = ::GetWindowLongPtrW(button.Get(), GWLP_WNDPROC);
    HMODULE owner = nullptr;
    // FROM_ADDRESS finds the module that contains the procedure's address. UNCHANGED_REFCOUNT
    // means no FreeLibrary is owed afterwards.
    ASSERT_TRUE(::GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(procedure), &owner));
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(owner, path, MAX_PATH);
    const std::wstring file = ::PathFindFileNameW(path);
    // Only the file name is compared, ignoring case, so the folder the library was loaded from
    // does not matter.
    EXPECT_EQ(::CompareStringOrdinal(file.c_str(), -1, L"comctl32.dll", -1, TRUE), CSTR_EQUAL)
        << win::Narrow(path);
}

// Reads one named string from the version block's string table for language and code page
// 040404b0. Returns an empty string when the value is missing or empty.
std::wstring VersionString(const std::vector<BYTE>& block, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040404b0\\") + name;
    if (!::VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) return {};
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

// Reads the version block from the running executable's own file, then checks the fixed numbers
// and three named strings.
TEST(VersionResource, NamesMakerProductAndVersion) {
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD ignored = 0;
    // The handle written to ignored carries nothing; only the returned size is used.
    const DWORD size = ::GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path, 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root path "\\" yields the VS_FIXEDFILEINFO structure.
    ASSERT_TRUE(::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00040000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00040000u);
    EXPECT_EQ(VersionString(block, L"CompanyName"), L"Brenvale, Inc.");
    EXPECT_EQ(VersionString(block, L"ProductName"), L"Pelorin");
    EXPECT_EQ(VersionString(block, L"FileVersion"), L"4.0.0.0");
}

}  // namespace
}  // namespace pelorin::testing
