// Creates every dialog template of the program and compares it with its layout table:
// header, controls in template order (id, class, text, style, position), tab order.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "resources/resource_reading.h"
#include "version/version.h"
#include "win/handles.h"
#include "win/text.h"

namespace pelorin::testing {
namespace {

using win::Widen;

enum class Kind {
    PushButton,
    DefaultButton,
    HiddenButton,
    GroupBox,
    CheckBox,
    Edit,
    MaskedEdit,
    Label,
    Icon,
    Banner,
    Pane,
};

// One control as its dialog's table gives it; `text` is the caption, or for Icon and Banner
// nothing (the picture is `image`).
struct Row {
    Kind kind;
    // -1 for statics that carry no id of their own.
    int id;
    const char* text;
    // Position and size in dialog units, turned into pixels by MapDialogUnits through the created
    // dialog's font.
    int x, y, width, height;
    // Resource id of the picture for Icon and Banner rows, 0 otherwise. CheckPicture compares
    // pixels against it only for Icon rows.
    int image = 0;
};

// One template's expected header and controls. name labels the test instance, and rows must follow
// template order.
struct DialogTable {
    const char* name;
    int id;
    const char* title;
    // Client size in dialog units, compared with the header's cx and cy.
    int width, height;
    DWORD style;
    std::vector<Row> rows;
};

// Names the table in test output instead of dumping its bytes.
void PrintTo(const DialogTable& table, std::ostream* out) {
    *out << table.name << " (template " << table.id << ")";
}

// Exact header style of the console window; it has no DS_MODALFRAME or DS_CENTER, unlike every
// other table.
constexpr DWORD kConsoleStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_SETFONT;
// Exact header style shared by all the modal tables.
constexpr DWORD kModalStyle =
    DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;

// Built on the first call and kept in a function-local static, so every test instance reads the
// same nine tables.
const std::vector<DialogTable>& Tables() {
    static const std::vector<DialogTable> tables = {
        {"Console",
         IDD_CONSOLE,
         "Tarvose Mail Server 4.0 - 遠端管理工具",
         370,
         316,
         kConsoleStyle,
         {
             {Kind::PushButton, 1061, "登入(&P)", 289, 66, 68, 21},
             {Kind::PushButton, 1062, "修改密碼(&C)", 289, 92, 68, 21},
             {Kind::PushButton, 1005, "設定(&S)", 289, 141, 68, 21},
             {Kind::PushButton, 1080, "傳送紀錄", 289, 166, 68, 21},
             {Kind::PushButton, 1001, "新增(&A)", 289, 211, 68, 21},
             {Kind::PushButton, 1002, "編輯(&E)", 289, 235, 68, 21},
             {Kind::PushButton, 1003, "刪除(&D)", 289, 259, 68, 21},
             {Kind::PushButton, 1015, "瀏覽(&L)", 289, 283, 68, 21},
             {Kind::Pane, 1000, "", 11, 69, 259, 235},
             {Kind::Banner, -1, nullptr, 0, 1, 375, 55, 177},
             {Kind::PushButton, 1040, "自動監控訊息", 149, 17, 198, 24},
             {Kind::GroupBox, 1067, "管理者", 285, 55, 79, 65},
             {Kind::GroupBox, 1065, "系統監控", 285, 129, 79, 65},
             {Kind::GroupBox, 1064, "帳號管理", 285, 200, 79, 110},
             {Kind::GroupBox, 1068, "訊息內容", 5, 56, 272, 255},
             {Kind::GroupBox, 1083, "自動監測", 142, 6, 222, 45},
             {Kind::HiddenButton, 1084, "重新啟動", 229, 183, 68, 21},
         }},
        {"AddAccount",
         IDD_ADD_ACCOUNT,
         "新增帳號",
         204,
         77,
         kModalStyle,
         {
             {Kind::DefaultButton, 1, "確定(&O)", 86, 56, 50, 14},
             {Kind::PushButton, 2, "取消(&C)", 147, 56, 50, 14},
             {Kind::Icon, -1, nullptr, 7, 7, 20, 20, 141},
             {Kind::Label, -1, "帳號：", 46, 9, 29, 8},
             {Kind::Edit, 1076, "", 96, 7, 101, 12},
             {Kind::Label, -1, "密碼：", 46, 23, 34, 9},
             {Kind::MaskedEdit, 1077, "", 96, 22, 101, 12},
             {Kind::Label, -1, "確認密碼：", 46, 39, 41, 9},
             {Kind::MaskedEdit, 1078, "", 96, 37, 101, 13},
         }},
        {"AccountPassword",
         IDD_ACCOUNT_PASSWORD,
         "修改密碼",
         211,
         80,
         kModalStyle,
         {
             {Kind::DefaultButton, 1, "確定(&O)", 95, 59, 50, 14},
             {Kind::PushButton, 2, "取消(&C)", 154, 59, 50, 14},
             {Kind::Icon, -1, nullptr, 7, 7, 21, 23, 142},
             {Kind::Label, -1, "帳號：", 42, 9, 29, 8},
             {Kind::Edit, 1019, "", 91, 7, 113, 13},
             {Kind::Label, -1, "密碼：", 42, 23, 34, 9},
             {Kind::MaskedEdit, 1057, "", 91, 22, 113, 13},
             {Kind::MaskedEdit, 1073, "", 91, 37, 113, 13},
             {Kind::Label, -1, "確定密碼：", 42, 38, 47, 8},
         }},
        {"DeleteAccount",
         IDD_DELETE_ACCOUNT,
         "刪除帳號",
         180,
         60,
         kModalStyle,
         {
             {Kind::DefaultButton, 1, "確定(&O)", 65, 39, 50, 14},
             {Kind::PushButton, 2, "取消(&C)", 123, 39, 50, 14},
             {Kind::Edit, 1079, "", 51, 20, 122, 12},
             {Kind::Icon, -1, nullptr, 7, 7, 21, 23, 143},
             {Kind::Label, -1, "輸入郵件帳號", 51, 7, 120, 8},
         }},
        {"Settings",
         IDD_SETTINGS,
         "設定",
         232,
         81,
         kModalStyle,
         {
             {Kind::CheckBox, 1034, " Windows 啟動時自動執行", 7, 41, 108, 10},
             {Kind::CheckBox, 1035, "程式啟動後視窗自動最小化", 7, 57, 108, 10},
             {Kind::Edit, 1019, "", 71, 23, 40, 12},
             {Kind::Label, -1, "秒", 117, 25, 33, 12},
             {Kind::DefaultButton, 1, "確定", 121, 60, 50, 14},
             {Kind::PushButton, 2, "取消", 175, 60, 50, 14},
             {Kind::Label, -1, "主機位址：", 7, 7, 61, 10},
             {Kind::Edit, 1045, "", 71, 7, 131, 13},
             {Kind::Label, -1, "自動監控間隔：", 7, 25, 61, 10},
         }},
        {"AdminPassword",
         IDD_ADMIN_PASSWORD,
         "管理者密碼",
         178,
         78,
         kModalStyle,
         {
             {Kind::DefaultButton, 1, "確定(&O)", 61, 57, 50, 14},
             {Kind::PushButton, 2, "取消(&C)", 121, 57, 50, 14},
             {Kind::MaskedEdit, 1019, "", 61, 36, 110, 12},
             {Kind::Label, -1, "您必須提供管理者密碼，\n才能執行遠端管理工作...", 61, 10, 105, 24},
             {Kind::Icon, -1, nullptr, 7, 7, 20, 20, 176},
         }},
        {"ChangeAdminPassword",
         IDD_CHANGE_ADMIN_PASSWORD,
         "變更管理者密碼",
         162,
         64,
         kModalStyle,
         {
             {Kind::DefaultButton, 1, "確定(&O)", 49, 43, 50, 14},
             {Kind::PushButton, 2, "取消(&C)", 105, 43, 50, 14},
             {Kind::Label, -1, "輸入密碼：", 7, 8, 42, 8},
             {Kind::Label, -1, "確認密碼：", 7, 23, 42, 8},
             {Kind::MaskedEdit, 1048, "", 50, 7, 103, 12},
             {Kind::MaskedEdit, 1075, "", 50, 22, 103, 13},
         }},
        {"SendLog",
         IDD_SEND_LOG,
         "傳送系統記錄檔",
         187,
         64,
         kModalStyle,
         {
             {Kind::DefaultButton, 1, "確定(&O)", 69, 43, 50, 14},
             {Kind::PushButton, 2, "取消(&C)", 130, 43, 50, 14},
             {Kind::Icon, -1, nullptr, 7, 7, 21, 23, 175},
             {Kind::Label, -1, "請輸入收件人電子郵件地址", 50, 7, 130, 12},
             {Kind::Edit, 1019, "", 50, 24, 129, 12},
         }},
        {"About",
         IDD_ABOUT,
         "關於",
         235,
         55,
         kModalStyle,
         {
             {Kind::Icon, -1, nullptr, 11, 14, 20, 20, 128},
             {Kind::Label, -1, "Tarvose郵件伺服器遠端管理工具", 40, 10, 119, 8},
             // The product's name as setup and the uninstall entry give it.
             {Kind::Label, -1, "Pelorin " PELORIN_VERSION_TEXT, 40, 23, 163, 8},
             {Kind::DefaultButton, 1, "確定(&O)", 178, 7, 50, 14},
             {Kind::Label, -1, "Copyright (C) Brenvale, Inc.", 40, 36, 122, 8},
         }},
    };
    return tables;
}

// Kinds that must carry WS_TABSTOP. HiddenButton is included because its template has the tab
// stop. The tab order test drops it anyway, since GetNextDlgTabItem skips invisible controls.
bool TakesFocus(Kind kind) {
    switch (kind) {
        case Kind::PushButton:
        case Kind::DefaultButton:
        case Kind::HiddenButton:
        case Kind::CheckBox:
        case Kind::Edit:
        case Kind::MaskedEdit:
        case Kind::Pane:
            return true;
        default:
            return false;
    }
}

// The window class each kind is created with. It is compared ignoring case, so the spelling
// GetClassNameW reports does not matter.
const wchar_t* ClassOf(Kind kind) {
    switch (kind) {
        case Kind::Edit:
        case Kind::MaskedEdit:
            return L"Edit";
        case Kind::Label:
        case Kind::Icon:
        case Kind::Banner:
            return L"Static";
        case Kind::Pane:
            return L"ListBox";
        default:
            return L"Button";
    }
}

// Allocates room for the text plus its null, then shrinks to the count GetWindowTextW actually
// copied, which drops the terminator.
std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// 64 characters are enough for the class names compared here; a longer name would be cut off.
std::wstring ClassName(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

// Formats a rectangle as (left,top)-(right,bottom) for failure messages.
std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Creates one dialog per test from the table's template in SetUp. A fatal failure there keeps the
// test body from running against a missing window.
class DialogTemplateTest : public ::testing::TestWithParam<DialogTable> {
protected:
    void SetUp() override {
        dialog = CreatePlainDialog(GetParam().id);
        ASSERT_TRUE(dialog) << "template " << GetParam().id << " did not create";
    }

    // Walks only the direct children, in z-order from GW_CHILD onward. The tests rely on this
    // order matching the template's item order, since rows are matched by index.
    std::vector<HWND> Children() const {
        std::vector<HWND> children;
        for (HWND c = ::GetWindow(dialog.Get(), GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            children.push_back(c);
        }
        return children;
    }

    // Checks the live style. Visibility and the tab stop are checked for every row, then the type
    // bits for the row's kind. templateStyle, the raw style from the resource, is used only for
    // the Pane.
    void CheckStyle(HWND child, const Row& row, DWORD templateStyle) const {
        const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(child, GWL_STYLE));
        const bool visible = (style & WS_VISIBLE) != 0;
        EXPECT_EQ(visible, row.kind != Kind::HiddenButton) << "WS_VISIBLE";
        EXPECT_EQ((style & WS_TABSTOP) != 0, TakesFocus(row.kind)) << "WS_TABSTOP";
        switch (row.kind) {
            case Kind::PushButton:
            case Kind::HiddenButton:
                // BS_TYPEMASK isolates the button type, so a plain push button (type 0) cannot
                // pass as a default button or the other way round.
                EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
                break;
            case Kind::DefaultButton:
                EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
                break;
            case Kind::GroupBox:
                EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_GROUPBOX));
                break;
            case Kind::CheckBox:
                EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX));
                break;
            case Kind::Edit:
            case Kind::MaskedEdit: {
                const bool masked = row.kind == Kind::MaskedEdit;
                EXPECT_EQ((style & ES_PASSWORD) != 0, masked) << "ES_PASSWORD";
                // Asks the edit control itself, so a password style that the control did not take
                // up would still be caught.
                EXPECT_EQ(::SendMessageW(child, EM_GETPASSWORDCHAR, 0, 0) != 0, masked)
                    << "the box shows placeholders only when masked";
                // Required for every edit, masked or not.
                EXPECT_NE(style & ES_AUTOHSCROLL, 0u) << "ES_AUTOHSCROLL";
                break;
            }
            case Kind::Label:
                EXPECT_EQ(style & SS_TYPEMASK, static_cast<DWORD>(SS_LEFT));
                break;
            case Kind::Icon:
                EXPECT_EQ(style & SS_TYPEMASK, static_cast<DWORD>(SS_ICON));
                break;
            case Kind::Banner:
                EXPECT_EQ(style & SS_TYPEMASK, static_cast<DWORD>(SS_BITMAP));
                break;
            case Kind::Pane:
                // Owner-drawn fixed rows, strings kept by the list, several rows selectable with
                // Shift and Ctrl, a vertical scroll bar, no border. The list shows its scroll bar (and WS_VSCROLL) only once it is needed,
                // so the template says what the window is made with.
                EXPECT_EQ(templateStyle, 0x50210951u) << std::hex << templateStyle;
                // The two expected values differ only in the WS_VSCROLL bit. Clearing that bit
                // from the live style lets the check pass whether or not the bar is currently
                // shown.
                EXPECT_EQ(style & ~static_cast<DWORD>(WS_VSCROLL), 0x50010951u)
                    << std::hex << style;
                break;
        }
    }

    // Statics with a picture size themselves to it; the rest must cover their mapped rectangle.
    void CheckPosition(HWND child, const Row& row) const {
        // The row's dialog units mapped to pixels. They are compared with the child's rectangle in
        // the dialog's client coordinates, as ChildRect gives it.
        const RECT expected = MapDialogUnits(dialog.Get(), row.x, row.y, row.width, row.height);
        const RECT actual = ChildRect(child);
        EXPECT_EQ(actual.left, expected.left) << Describe(actual) << " vs " << Describe(expected);
        EXPECT_EQ(actual.top, expected.top) << Describe(actual) << " vs " << Describe(expected);
        // Icon and Banner statics size themselves to their picture, so only their top-left corner
        // is checked.
        if (row.kind == Kind::Icon || row.kind == Kind::Banner) return;
        EXPECT_EQ(actual.right, expected.right) << Describe(actual) << " vs " << Describe(expected);
        EXPECT_EQ(actual.bottom, expected.bottom)
            << Describe(actual) << " vs " << Describe(expected);
    }

    // For an Icon row, loads resource row.image at the width of the icon the static shows and
    // compares the pixels. For a Banner row, checks that the control's size equals its bitmap's
    // size. Other kinds are not checked.
    void CheckPicture(HWND child, const Row& row) const {
        HMODULE module = ::GetModuleHandleW(nullptr);
        if (row.kind == Kind::Icon) {
            const auto shown = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
            ASSERT_NE(shown, nullptr) << "no icon in the static";
            ICONINFO info{};
            ASSERT_TRUE(::GetIconInfo(shown, &info));
            BITMAP shape{};
            ::GetObjectW(info.hbmMask, sizeof shape, &shape);
            // The bitmaps from GetIconInfo belong to the caller and are not needed past this
            // point.
            if (info.hbmColor) ::DeleteObject(info.hbmColor);
            ::DeleteObject(info.hbmMask);
            win::Icon expected(static_cast<HICON>(::LoadImageW(
                module, MAKEINTRESOURCEW(row.image), IMAGE_ICON, shape.bmWidth, shape.bmWidth, 0)));
            EXPECT_EQ(IconPixels(shown), IconPixels(expected.Get()))
                << "the static does not show icon " << row.image;
        } else if (row.kind == Kind::Banner) {
            const auto shown =
                reinterpret_cast<HBITMAP>(::SendMessageW(child, STM_GETIMAGE, IMAGE_BITMAP, 0));
            ASSERT_NE(shown, nullptr) << "no banner picture";
            BITMAP shape{};
            ASSERT_TRUE(::GetObjectW(shown, sizeof shape, &shape));
            const RECT actual = ChildRect(child);
            // Width and height must equal the bitmap's, which holds only if the static took its
            // size from the bitmap.
            EXPECT_EQ(actual.right - actual.left, shape.bmWidth);
            EXPECT_EQ(actual.bottom - actual.top, shape.bmHeight);
        }
    }

    // The window under test, created in SetUp and read by every helper and test.
    win::Window dialog;
};

// Compares the parsed template header with the table, then checks the live window: its title, and
// a client area equal to the template size mapped through the dialog's own font.
TEST_P(DialogTemplateTest, HeaderGivesTitleSizeStyleAndFont) {
    const DialogTable& table = GetParam();
    const DialogTemplate header = ReadDialogTemplate(table.id);
    EXPECT_EQ(header.title, Widen(table.title));
    EXPECT_EQ(header.cx, table.width);
    EXPECT_EQ(header.cy, table.height);
    EXPECT_EQ(header.style, table.style) << std::hex << header.style << " vs " << table.style;
    EXPECT_EQ(header.exStyle, 0u);
    EXPECT_EQ(header.pointSize, 8);
    EXPECT_EQ(header.typeface, L"MS Sans Serif");
    // Tying the item count to the table means a control the table leaves out cannot go unnoticed.
    EXPECT_EQ(header.itemCount, static_cast<int>(table.rows.size()));

    // The window made from it: title as UTF-16, client area of the template's size.
    EXPECT_EQ(WindowText(dialog.Get()), Widen(table.title));
    RECT client{};
    ::GetClientRect(dialog.Get(), &client);
    const RECT mapped = MapDialogUnits(dialog.Get(), 0, 0, table.width, table.height);
    EXPECT_EQ(client.right, mapped.right);
    EXPECT_EQ(client.bottom, mapped.bottom);
}

// Walks the children and the rows in lockstep. For each pair it checks the id, class, text, style,
// position and picture.
TEST_P(DialogTemplateTest, ControlsFollowTheTableInOrder) {
    const DialogTable& table = GetParam();
    const std::vector<HWND> children = Children();
    // A count mismatch stops the test before rows or children are indexed out of range.
    ASSERT_EQ(children.size(), table.rows.size());
    const DialogTemplate source = ReadDialogTemplate(table.id);
    // The raw template styles are needed for the Pane check, which the live style cannot answer
    // alone.
    ASSERT_EQ(source.itemStyles.size(), table.rows.size());
    for (size_t i = 0; i < children.size(); ++i) {
        const Row& row = table.rows[i];
        const HWND child = children[i];
        SCOPED_TRACE("row " + std::to_string(i + 1) + ", id " + std::to_string(row.id));
        EXPECT_EQ(::GetDlgCtrlID(child), row.id);
        EXPECT_EQ(::CompareStringOrdinal(ClassName(child).c_str(), -1, ClassOf(row.kind), -1, TRUE),
                  CSTR_EQUAL)
            << win::Narrow(ClassName(child));
        // A null text marks an Icon or Banner row, whose caption is not compared.
        if (row.text) {
            EXPECT_EQ(WindowText(child), Widen(row.text));
        }
        CheckStyle(child, row, source.itemStyles[i]);
        CheckPosition(child, row);
        CheckPicture(child, row);
    }
}

// Expects the focusable rows, without HiddenButton, in table order. The walk starts at the first
// tab item and stops when it wraps back to that item.
TEST_P(DialogTemplateTest, TabKeyVisitsTheFocusableControlsInTableOrder) {
    const DialogTable& table = GetParam();
    std::vector<int> expected;
    for (const Row& row : table.rows) {
        if (TakesFocus(row.kind) && row.kind != Kind::HiddenButton) expected.push_back(row.id);
    }
    std::vector<int> visited;
    // A null start with FALSE asks for the first tab stop in the dialog.
    HWND first = ::GetNextDlgTabItem(dialog.Get(), nullptr, FALSE);
    // The size limit stops a cycle that never returns to the first item after rows.size() + 1
    // entries; the comparison then fails.
    for (HWND item = first; item && visited.size() <= table.rows.size();) {
        visited.push_back(::GetDlgCtrlID(item));
        item = ::GetNextDlgTabItem(dialog.Get(), item, FALSE);
        if (item == first) break;
    }
    EXPECT_EQ(visited, expected);
}

// One instance per table, each named after table.name, so a failure reads like
// Templates/DialogTemplateTest.ControlsFollowTheTableInOrder/Console.
INSTANTIATE_TEST_SUITE_P(Templates, DialogTemplateTest, ::testing::ValuesIn(Tables()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelorin::testing
