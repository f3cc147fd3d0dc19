/*
 * Tests the plain helpers behind the desktop code. These cut a module path to its directory, count
 * UTF-8 text in UTF-16 units, join a shortcut path only when it fits kPathLimit, and fit a tray
 * tooltip into a field of fixed size. Every limit is in UTF-16 units, so the cases mix characters
 * of one unit with ones that need a surrogate pair.
 */
#include "desktop/desktop_paths.h"
#include "desktop/tray_tooltip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelorin {
namespace {

TEST(DesktopPathsTest, ModuleDirectoryKeepsDriveAndTrailingBackslash) {
    struct Case {
        std::string path;
        std::string directory;
    };
    // The directory runs up to and including the last backslash; a path without one keeps its
    // drive prefix, and a bare name gives an empty string.
    const std::vector<Case> cases = {
        {"C:\\Tools\\Console\\Pelorin.exe", "C:\\Tools\\Console\\"},
        {"C:\\Pelorin.exe", "C:\\"},
        {"C:Pelorin.exe", "C:"},
        {"\\\\server\\share\\Pelorin.exe", "\\\\server\\share\\"},
        {"Pelorin.exe", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ModuleDirectoryOf(c.path), c.directory) << c.path;
}

TEST(DesktopPathsTest, Utf16LengthCountsSurrogatePairsTwice) {
    EXPECT_EQ(Utf16Length(""), 0u);
    EXPECT_EQ(Utf16Length("abc"), 3u);
    EXPECT_EQ(Utf16Length("結束"), 2u);              // three bytes each, one unit each
    EXPECT_EQ(Utf16Length("\xF0\x9F\x93\xA7"), 2u);  // U+1F4E7, a surrogate pair
}

TEST(DesktopPathsTest, ShortcutPathIsRefusedRatherThanCut) {
    EXPECT_EQ(JoinShortcutPath("C:\\Programs", "Startup", "Pelorin"),
              "C:\\Programs\\Startup\\Pelorin.lnk");

    // "\Startup\Pelorin.lnk" is 20 units; with the terminator the folder may take 239.
    const std::string fits = "C:\\" + std::string(236, 'p');
    // "C:\" and 236 letters make 239 units, and 239 + 20 + 1 = 260; this ties that sum to
    // kPathLimit, so one letter more is refused.
    ASSERT_EQ(Utf16Length(fits) + 20 + 1, kPathLimit);
    EXPECT_TRUE(JoinShortcutPath(fits, "Startup", "Pelorin").has_value());
    EXPECT_FALSE(JoinShortcutPath(fits + "p", "Startup", "Pelorin").has_value());

    // The limit is in UTF-16 units, not bytes: 236 CJK characters fit as well as 236 letters.
    std::string wide = "C:\\";
    for (int i = 0; i < 236; ++i) wide += "資";
    EXPECT_TRUE(JoinShortcutPath(wide, "Startup", "Pelorin").has_value());
    // A character outside the basic plane is two units: 239 + 2 + 20 + 1 = 262 passes the limit.
    EXPECT_FALSE(JoinShortcutPath(wide + "\xF0\x9F\x93\xA7", "Startup", "Pelorin").has_value());
}

TEST(TrayTooltipTest, FitsTheFieldAtACharacterBoundary) {
    const std::u16string pair = u"\U0001F4E7";  // one character, two units
    ASSERT_EQ(pair.size(), 2u);

    struct Case {
        const char* what;
        std::u16string text;
        std::u16string expected;
    };
    const std::vector<Case> cases = {
        {"short text unchanged", u"郵件主機遠端監控服務\n雙擊滑鼠左鍵開啟視窗",
         u"郵件主機遠端監控服務\n雙擊滑鼠左鍵開啟視窗"},
        {"exactly the room", std::u16string(127, u'a'), std::u16string(127, u'a')},
        {"one unit over", std::u16string(128, u'a'), std::u16string(127, u'a')},
        {"pair across the end", std::u16string(126, u'a') + pair + u"b", std::u16string(126, u'a')},
        {"pair ending at the end", std::u16string(125, u'a') + pair + u"b",
         std::u16string(125, u'a') + pair},
        {"empty", u"", u""},
    };
    // With a field of 128 at most 127 units stay, leaving one for the terminator. A surrogate pair
    // whose second half would land past them is dropped whole.
    for (const Case& c : cases) EXPECT_EQ(FitTooltip(c.text, 128), c.expected) << c.what;

    // Rooms of 1 and 0 leave no unit for text, so both give an empty string.
    EXPECT_EQ(FitTooltip(u"abc", 1), u"");
    EXPECT_EQ(FitTooltip(u"abc", 0), u"");
    EXPECT_EQ(FitTooltip(pair, 2), u"");  // room for one unit: half a character is not kept
}

}  // namespace
}  // namespace pelorin
