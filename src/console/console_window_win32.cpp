/*
 * Builds, draws and runs the console's dialog window. On init it squeezes the template into the
 * monitor's work area, records that layout, centres the window, extends the system menu and
 * attaches the buttons, frames, status line and message pane. DrawAtDpi sizes the window icons,
 * button icons and banner for the current DPI, and OnDpiChanged repeats that after rescaling the
 * pane's row height from the values recorded at init. The server strip appears or goes as the
 * server list reaches or drops below two entries, and the controls under the banner row shift by
 * its band height. HandleMessage routes the bring-forward message, destruction, system commands,
 * tray hiding and background colours.
 */
#include "console/console_window_win32.h"

#include <algorithm>

#include "console/console_layout.h"
#include "controls/dpi_scale.h"
#include "console/pane_menu_win32.h"
#include "dialogs/about_box_win32.h"
#include "dialogs/centred_dialog_win32.h"
#include "resources/resource_ids.h"
#include "win/attention.h"
#include "win/bitmap.h"
#include "win/child_windows.h"
#include "win/dpi.h"
#include "win/module.h"
#include "win/rect.h"

namespace pelorin {
namespace {

// The same white is set as the text background in OnCtlColor and fills backgroundBrush, so the two
// always match.
constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kStatusCaption = RGB(128, 128, 128);
// The command buttons' icons at 96 DPI, the sizes their pictures were drawn at, and the room
// kept free above and below an icon on a button squeezed into a short screen.
constexpr int kButtonIconSize = 24;
constexpr std::array<int, 8> kDrawnIconSizes = {16, 20, 24, 30, 32, 36, 40, 48};
// At 96 DPI a full 24-pixel icon needs a button at least 34 pixels tall (24 + 2 × 5); on a shorter
// button SetButtonIcons asks for less.
constexpr int kButtonIconMargin = 5;

// The banner at 96 DPI, and the pictures of it drawn for larger scales, smallest first.
constexpr int kBannerWidth = 213;
// 213 by 89 fixes the banner's proportions for SetBanner; the drawn heights 89, 133 and 178 are
// this picture at 1, 1.5 and 2 times.
constexpr int kBannerHeight = 89;
struct DrawnBanner {
    int height;
    int resourceId;
};
// Kept smallest first: BannerResourceFor returns the first entry tall enough, so the order is what
// makes it the smallest.
constexpr std::array<DrawnBanner, 3> kDrawnBanners = {
    {{89, IDB_BANNER}, {133, IDB_BANNER_150}, {178, IDB_BANNER_200}}};

// The smallest drawn banner at least `height` tall (shrinking keeps it sharp), or the largest.
int BannerResourceFor(int height) {
    // A wanted height of 120 skips 89 and returns IDB_BANNER_150 (133), which is then shrunk; 200
    // finds none and falls through to IDB_BANNER_200.
    for (const DrawnBanner& drawn : kDrawnBanners) {
        if (drawn.height >= height) return drawn.resourceId;
    }
    return kDrawnBanners.back().resourceId;
}

// The template's one picture control, which has no id of its own.
HWND BannerWindow(HWND window) {
    for (const HWND child : win::ChildWindows(window)) {
        // Only the static type bits are compared, so other style flags on the picture control do
        // not stop the match; the first bitmap static in ChildWindows' order wins.
        if ((::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) return child;
    }
    return nullptr;
}

// A control's rectangle in the dialog's client coordinates, looked up by its dialog id.
Rect ControlRectIn(HWND window, int id) {
    return win::ChildRectIn(window, ::GetDlgItem(window, id));
}

// Pairs by position: controls[i] belongs to ids[i], the same pairing AttachControls uses. An id
// missing from the table gives controls[0] rather than failing.
template <typename Control, std::size_t N, typename Ids, typename IdOf>
Control& ById(std::array<Control, N>& controls, const Ids& ids, int controlId, IdOf idOf) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (idOf(ids[i]) == controlId) return controls[i];
    }
    return controls[0];
}

}  // namespace

ConsoleWindow::ConsoleWindow()
    : controls::ResizableDialog(IDD_CONSOLE), backgroundBrush(::CreateSolidBrush(kBackground)) {
    // Both handlers capture this, so they are only valid while this window exists; the pane is a
    // member and goes with it.
    pane.SetShowWindowHandler([this] { Show(); });
    pane.SetContextMenuHandler([this](POINT at) { ShowPaneMenu(Handle(), pane, at); });
}

ConsoleWindow::~ConsoleWindow() {
    // The window goes before the brush, icons and controls it uses.
    Destroy();
}

controls::IconButton& ConsoleWindow::Button(int controlId) {
    return ById(buttons, kConsoleButtonIcons, controlId,
                [](const ButtonIcon& button) { return button.controlId; });
}

controls::RoundGroupBox& ConsoleWindow::Group(int controlId) {
    return ById(frames, kConsoleFrameIds, controlId, [](int id) { return id; });
}

bool ConsoleWindow::OnInitDialog() {
    ResizableDialog::OnInitDialog();
    // Before the layout is recorded: the squeezed size is the smallest the window gets.
    FitIntoWorkArea();
    InitLayout(true, WS_CLIPCHILDREN | WS_THICKFRAME);
    // Without an owner the window sits centred on its monitor's work area.
    dialogs::CentreOverOwner(Handle());
    AddAboutItem();
    AttachControls();
    // Recorded once, after attaching and before any DPI change, so OnDpiChanged always scales from
    // the opening row height rather than an already scaled one.
    firstRowHeight = PaneRowHeight();
    firstRowDpi = Dpi();
    DrawAtDpi();
    // The mark goes on only once the window has a handle; WM_DESTROY takes it off again.
    if (singleInstance) singleInstance->MarkWindow(Handle());
    return true;
}

void ConsoleWindow::AddAboutItem() {
    // GetSystemMenu with FALSE gives the window's own modifiable copy; without one nothing is
    // added.
    const HMENU systemMenu = ::GetSystemMenu(Handle(), FALSE);
    if (!systemMenu) return;
    const std::wstring item = win::LoadResourceText(IDS_ABOUT_MENU);
    // Without the About text nothing is added at all, not even the separator; each other item is
    // skipped on its own when its text is missing.
    if (item.empty()) return;
    ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    // The server list is reached from here and from the tray menu, the account list, the import
    // and the password policy from here; the window's buttons stay as they are.
    const std::wstring serverList = win::LoadResourceText(IDS_SERVER_LIST_MENU);
    if (!serverList.empty())
        ::AppendMenuW(systemMenu, MF_STRING, IDM_SERVER_LIST, serverList.c_str());
    const std::wstring accountList = win::LoadResourceText(IDS_ACCOUNT_LIST_MENU);
    if (!accountList.empty()) {
        ::AppendMenuW(systemMenu, MF_STRING, IDM_ACCOUNT_LIST, accountList.c_str());
    }
    const std::wstring accountImport = win::LoadResourceText(IDS_IMPORT_MENU);
    if (!accountImport.empty()) {
        ::AppendMenuW(systemMenu, MF_STRING, IDM_ACCOUNT_IMPORT, accountImport.c_str());
    }
    const std::wstring policy = win::LoadResourceText(IDS_POLICY_MENU);
    if (!policy.empty()) ::AppendMenuW(systemMenu, MF_STRING, IDM_PASSWORD_POLICY, policy.c_str());
    ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUT, item.c_str());
}

void ConsoleWindow::SetWindowIcons() {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // Icons are loaded at the window's DPI rather than the system's, and their handles are kept in
    // bigIcon and smallIcon while the window uses them.
    bigIcon.Reset(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                                                  win::SystemMetricAtDpi(SM_CXICON, Dpi()),
                                                  win::SystemMetricAtDpi(SM_CYICON, Dpi()), 0)));
    smallIcon.Reset(static_cast<HICON>(::LoadImageW(
        instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, win::SystemMetricAtDpi(SM_CXSMICON, Dpi()),
        win::SystemMetricAtDpi(SM_CYSMICON, Dpi()), 0)));
    ::SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon.Get()));
    ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.Get()));
}

void ConsoleWindow::AttachControls() {
    // Button i gets the id from kConsoleButtonIcons[i]; SetButtonIcons and Button rely on the same
    // index pairing.
    for (size_t i = 0; i < kConsoleButtonIcons.size(); ++i)
        buttons[i].Attach(Handle(), kConsoleButtonIcons[i].controlId);
    for (size_t i = 0; i < kConsoleFrameIds.size(); ++i)
        frames[i].Attach(Handle(), kConsoleFrameIds[i]);
    statusLine.Attach(Handle(), IDC_STATUS_LINE);
    statusLine.SetCaptionColor(kStatusCaption);
    pane.Attach(Handle(), IDC_PANE);
}

void ConsoleWindow::FitIntoWorkArea() {
    const RECT work = win::WorkAreaOf(Handle());
    RECT window{};
    RECT client{};
    ::GetWindowRect(Handle(), &window);
    ::GetClientRect(Handle(), &client);
    // GetClientRect's top is zero, so bottom is the client height.
    const int natural = client.bottom;
    const int fitted =
        controls::FittedClientHeight(natural, window.bottom - window.top, work.bottom - work.top);
    // A fitted height equal to the natural one means the window already fits and nothing moves.
    if (fitted == natural) return;
    // Every child is squeezed from the natural client height to the fitted one, then the outer
    // height shrinks by the same difference: natural 700, fitted 600 takes 100 pixels off; the
    // width is kept.
    PlaceEveryChild([fitted, natural](HWND, const Rect& r) {
        return controls::SqueezeVertically(r, fitted, natural);
    });
    ::SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left,
                   window.bottom - window.top - (natural - fitted),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ConsoleWindow::DrawAtDpi() {
    SetWindowIcons();
    SetButtonIcons();
    for (controls::RoundGroupBox& frame : frames) frame.SetDpi(Dpi());
    statusLine.SetDpi(Dpi());
    SetBanner();
}

void ConsoleWindow::SetButtonIcons() {
    for (size_t i = 0; i < kConsoleButtonIcons.size(); ++i) {
        // A button whose control is missing from the template gets no icon.
        if (!buttons[i].Handle()) continue;
        // Room is the button's height less a scaled margin above and below: at 192 DPI a 60-pixel
        // button leaves 60 - 2 × 10 = 40, below the scaled 48, so 40 is asked for.
        const int room = ControlRectIn(Handle(), kConsoleButtonIcons[i].controlId).Height() -
                         2 * controls::ScaleToDpi(kButtonIconMargin, Dpi());
        const int size = controls::PickDrawnSize(
            kDrawnIconSizes, std::min(controls::ScaleToDpi(kButtonIconSize, Dpi()), room));
        buttons[i].SetIcon(kConsoleButtonIcons[i].iconId, size, size);
        ::InvalidateRect(buttons[i].Handle(), nullptr, FALSE);
    }
}

// The banner fills the corner above the message frame and left of the status line's frame,
// as large as its proportions allow.
void ConsoleWindow::SetBanner() {
    const HWND bannerWindow = BannerWindow(Handle());
    if (!bannerWindow) return;
    const Rect at = win::ChildRectIn(Handle(), bannerWindow);
    // The room reaches down from the banner's top to the message frame and right from its left
    // edge to the auto-monitor frame.
    const int roomHeight = ControlRectIn(Handle(), IDC_GROUP_MESSAGES).top - at.top;
    const int roomWidth = ControlRectIn(Handle(), IDC_GROUP_AUTO_MONITOR).left - at.left;
    // Room 300 wide and 150 high gives min(150, 300 × 89 / 213 = 125) = 125; the width then rounds
    // to nearest: (125 × 213 + 44) / 89 = 299.
    const int height = std::min(roomHeight, roomWidth * kBannerHeight / kBannerWidth);
    const int width = (height * kBannerWidth + kBannerHeight / 2) / kBannerHeight;
    win::Bitmap picture = win::ResourceBitmapAt(BannerResourceFor(height), width, height);
    // A failed load leaves the banner the control already shows.
    if (!picture) return;
    const auto previous = reinterpret_cast<HBITMAP>(::SendMessageW(
        bannerWindow, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture.Get())));
    // The picture the template loaded is the window's to free; ours goes with `banner`.
    if (previous && previous != banner.Get()) ::DeleteObject(previous);
    // banner keeps the shown picture alive for as long as the control shows it.
    banner = std::move(picture);
}

int ConsoleWindow::PaneRowHeight() const {
    // Asks the pane's list box for its row height, which index 0 returns for the list's rows.
    return static_cast<int>(
        ::SendMessageW(::GetDlgItem(Handle(), IDC_PANE), LB_GETITEMHEIGHT, 0, 0));
}

void ConsoleWindow::OnDpiChanged(int /*oldDpi*/, int newDpi) {
    // From the height the pane opened with, so that a round of scales brings it back.
    if (firstRowHeight > 0) {
        ::SendDlgItemMessageW(Handle(), IDC_PANE, LB_SETITEMHEIGHT, 0,
                              controls::ScaleBetweenDpis(firstRowHeight, firstRowDpi, newDpi));
    }
    // Icons and banner follow the new DPI; the strip is placed after, as its band height depends
    // on the DPI.
    DrawAtDpi();
    PlaceStrip();
}

void ConsoleWindow::ShowServers(const std::vector<ServerStripRow>& servers, std::size_t picked) {
    // One server or none needs no strip.
    const bool wanted = servers.size() >= 2;
    if (wanted && !strip.Exists()) {
        // Controls below the banner row move down before the strip is made; a failed Create moves
        // them back and sets no rows.
        ShiftBelow(BelowBannerRow(), ServerStrip::BandHeight(Dpi()));
        if (!strip.Create(Handle(), Item(IDC_GROUP_MESSAGES))) {
            ShiftBelow(BelowBannerRow(), -ServerStrip::BandHeight(Dpi()));
            return;
        }
        PlaceStrip();
    } else if (!wanted && strip.Exists()) {
        // The strip goes first, then the controls move back up by the band height.
        strip.Destroy();
        ShiftBelow(BelowBannerRow(), -ServerStrip::BandHeight(Dpi()));
        return;
    }
    // An existing strip only gets its rows replaced.
    if (wanted) strip.SetRows(servers, picked);
}

bool ConsoleWindow::SetServerState(std::uint32_t id, const std::string& text,
                                   ServerSeverity severity) {
    // With no strip SetState is not called and the answer is false.
    return strip.Exists() && strip.SetState(id, text, severity);
}

int ConsoleWindow::BelowBannerRow() const {
    // The auto-monitor frame's bottom is the lower edge of the banner row.
    return ControlRectIn(Handle(), IDC_GROUP_AUTO_MONITOR).bottom;
}

Rect ConsoleWindow::StripBand() const {
    const Rect messages = ControlRectIn(Handle(), IDC_GROUP_MESSAGES);
    const Rect admin = ControlRectIn(Handle(), IDC_GROUP_ADMIN);
    // The band ends where the higher of the message and admin frames begins, and spans from the
    // message frame's left to the admin frame's right.
    const int bottom = std::min(messages.top, admin.top);
    return {messages.left, bottom - ServerStrip::BandHeight(Dpi()), admin.right, bottom};
}

void ConsoleWindow::PlaceStrip() {
    if (strip.Exists()) strip.Place(StripBand(), Dpi());
}

INT_PTR ConsoleWindow::RunConsole() {
    // runningModally is true only during RunModal, so HideIntoTray called inside the run arms
    // hideAtFirstShow.
    runningModally = true;
    const INT_PTR result = RunModal(nullptr);
    runningModally = false;
    return result;
}

void ConsoleWindow::HideIntoTray() {
    // The posted minimise is handled once initialisation is over and hides the window.
    ::ShowWindow(Handle(), SW_HIDE);
    ::PostMessageW(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ::SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // Only inside the modal run is a later first show expected; OnShowWindow undoes it once.
    hideAtFirstShow = runningModally;
}

void ConsoleWindow::Show() {
    // Before creation or after destruction there is nothing to show.
    if (!Handle()) return;
    ::ShowWindow(Handle(), SW_SHOW);
    win::ComeForwardWithoutFocus(Handle());
}

void ConsoleWindow::OnShowWindow(bool shown) {
    // Only the first show after HideIntoTray in the modal run is undone; later shows pass.
    if (!shown || !hideAtFirstShow) return;
    hideAtFirstShow = false;
    ::PostMessageW(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

const controls::LayoutEntry* ConsoleWindow::GetLayoutTable() const {
    return kConsoleLayoutTable;
}

bool ConsoleWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The registered bring-forward message is no constant, so it cannot be a case label and is
    // checked before the switch.
    if (singleInstance && message == singleInstance->BringForwardMessage()) {
        BringWindowForward(Handle());
        result = 0;
        return true;
    }
    switch (message) {
        case WM_DESTROY:
            // The strip's windows go with this one, not after it.
            strip.Destroy();
            if (singleInstance) singleInstance->UnmarkWindow(Handle());
            // The base still handles destruction after the strip and mark are gone.
            return ResizableDialog::HandleMessage(message, wParam, lParam, result);
        case WM_SYSCOMMAND:
            // Only About and minimise are taken; false sends every other system command to the
            // default handling.
            if (OnSysCommand(static_cast<UINT>(wParam))) {
                result = 0;
                return true;
            }
            return false;
        case WM_SHOWWINDOW:
            // Returns false so the default handling still shows or hides the window.
            OnShowWindow(wParam != FALSE);
            return false;
        case WM_SIZE: {
            // The base lays out the controls first; the strip is then placed against their new
            // rectangles.
            const bool handled = ResizableDialog::HandleMessage(message, wParam, lParam, result);
            PlaceStrip();
            return handled;
        }
        case WM_NOTIFY:
            // The strip sees notifications first; what it does not take goes to the base.
            return strip.OnNotify(*reinterpret_cast<const NMHDR*>(lParam), result) ||
                   ResizableDialog::HandleMessage(message, wParam, lParam, result);
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
            // The strip's label reads as the frames' captions do.
            if (reinterpret_cast<HWND>(lParam) == strip.Label() && strip.Label()) {
                ::SetTextColor(reinterpret_cast<HDC>(wParam),
                               controls::RoundGroupBox::kCaptionColour);
            }
            // Every dialog, button and static colour request gets the white brush.
            result = reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<HDC>(wParam)));
            return true;
        default:
            return ResizableDialog::HandleMessage(message, wParam, lParam, result);
    }
}

bool ConsoleWindow::OnSysCommand(UINT command) {
    // The system uses a system command's low four bits itself, so they are masked off before
    // comparing.
    if ((command & 0xFFF0) == IDM_ABOUT) {
        dialogs::AboutBox about;
        about.RunModal(Handle());
        return true;
    }
    if (command == SC_MINIMIZE) {
        ::ShowWindow(Handle(), SW_HIDE);
        return true;
    }
    return false;
}

HBRUSH ConsoleWindow::OnCtlColor(HDC dc) {
    ::SetBkColor(dc, kBackground);
    return backgroundBrush.Get();
}

}  // namespace pelorin
