#include "console/console_window_win32.h"

#include <algorithm>
#include <optional>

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

constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kStatusCaption = RGB(128, 128, 128);
// The command buttons' icons at 96 DPI, the sizes their pictures were drawn at, and the room
// kept free above and below an icon on a button squeezed into a short screen.
constexpr int kButtonIconSize = 24;
constexpr std::array<int, 8> kDrawnIconSizes = {16, 20, 24, 30, 32, 36, 40, 48};
constexpr int kButtonIconMargin = 5;
// The scales a display can be set to, 50 % to 500 %.
constexpr int kLowestDpi = 48;
constexpr int kHighestDpi = 480;

// The banner at 96 DPI, and the pictures of it drawn for larger scales, smallest first.
constexpr int kBannerWidth = 213;
constexpr int kBannerHeight = 89;
struct DrawnBanner {
    int height;
    int resourceId;
};
constexpr std::array<DrawnBanner, 3> kDrawnBanners = {
    {{89, IDB_BANNER}, {133, IDB_BANNER_150}, {178, IDB_BANNER_200}}};

// The smallest drawn banner at least `height` tall (shrinking keeps it sharp), or the largest.
int BannerResourceFor(int height) {
    for (const DrawnBanner& drawn : kDrawnBanners) {
        if (drawn.height >= height) return drawn.resourceId;
    }
    return kDrawnBanners.back().resourceId;
}

// The template's one picture control, which has no id of its own.
HWND BannerWindow(HWND window) {
    for (const HWND child : win::ChildWindows(window)) {
        if ((::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) return child;
    }
    return nullptr;
}

Rect ControlRectIn(HWND window, int id) {
    return win::ChildRectIn(window, ::GetDlgItem(window, id));
}

template <typename Control, std::size_t N, typename Ids, typename IdOf>
Control& ById(std::array<Control, N>& controls, const Ids& ids, int controlId, IdOf idOf) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (idOf(ids[i]) == controlId) return controls[i];
    }
    return controls[0];
}

}  // namespace

ConsoleWindow::ConsoleWindow()
    : controls::ResizableDialog(IDD_CONSOLE),
      backgroundBrush(::CreateSolidBrush(kBackground)),
      dpi(controls::kBaseDpi) {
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
    win::TakeOverDpiChanges(Handle());
    dpi = win::WindowDpi(Handle());
    // Before the layout is recorded: the squeezed size is the smallest the window gets.
    FitIntoWorkArea();
    InitLayout(true, WS_CLIPCHILDREN | WS_THICKFRAME);
    // Without an owner the window sits centred on its monitor's work area.
    dialogs::CentreOverOwner(Handle());
    AddAboutItem();
    AttachControls();
    DrawAtDpi();
    if (singleInstance) singleInstance->MarkWindow(Handle());
    return true;
}

void ConsoleWindow::AddAboutItem() {
    const HMENU systemMenu = ::GetSystemMenu(Handle(), FALSE);
    if (!systemMenu) return;
    const std::wstring item = win::LoadResourceText(IDS_ABOUT_MENU);
    if (item.empty()) return;
    ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUT, item.c_str());
}

void ConsoleWindow::SetWindowIcons() {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    bigIcon.Reset(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                                                  win::SystemMetricAtDpi(SM_CXICON, dpi),
                                                  win::SystemMetricAtDpi(SM_CYICON, dpi), 0)));
    smallIcon.Reset(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON,
                                                    win::SystemMetricAtDpi(SM_CXSMICON, dpi),
                                                    win::SystemMetricAtDpi(SM_CYSMICON, dpi), 0)));
    ::SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon.Get()));
    ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.Get()));
}

void ConsoleWindow::AttachControls() {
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
    const int natural = client.bottom;
    const int fitted =
        controls::FittedClientHeight(natural, window.bottom - window.top, work.bottom - work.top);
    if (fitted == natural) return;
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
    for (controls::RoundGroupBox& frame : frames) frame.SetDpi(dpi);
    statusLine.SetDpi(dpi);
    SetBanner();
}

void ConsoleWindow::SetButtonIcons() {
    for (size_t i = 0; i < kConsoleButtonIcons.size(); ++i) {
        if (!buttons[i].Handle()) continue;
        const int room = ControlRectIn(Handle(), kConsoleButtonIcons[i].controlId).Height() -
                         2 * controls::ScaleToDpi(kButtonIconMargin, dpi);
        const int size = controls::PickDrawnSize(
            kDrawnIconSizes, std::min(controls::ScaleToDpi(kButtonIconSize, dpi), room));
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
    const int roomHeight = ControlRectIn(Handle(), IDC_GROUP_MESSAGES).top - at.top;
    const int roomWidth = ControlRectIn(Handle(), IDC_GROUP_AUTO_MONITOR).left - at.left;
    const int height = std::min(roomHeight, roomWidth * kBannerHeight / kBannerWidth);
    const int width = (height * kBannerWidth + kBannerHeight / 2) / kBannerHeight;
    win::Bitmap picture = win::ResourceBitmapAt(BannerResourceFor(height), width, height);
    if (!picture) return;
    const auto previous = reinterpret_cast<HBITMAP>(::SendMessageW(
        bannerWindow, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture.Get())));
    // The picture the template loaded is the window's to free; ours goes with `banner`.
    if (previous && previous != banner.Get()) ::DeleteObject(previous);
    banner = std::move(picture);
}

void ConsoleWindow::OnDpiChanged(int newDpi, const RECT* suggested) {
    // Any process may send the message: a DPI outside the scales a display can have would
    // shrink every length to nothing or grow it past what a list row holds, and is ignored.
    if (newDpi < kLowestDpi || newDpi > kHighestDpi) return;
    // Read first: from another process the pointer is that process's address, and a fault
    // reading it must come before anything has been scaled.
    const std::optional<RECT> target =
        suggested ? std::optional<RECT>(*suggested) : std::nullopt;
    const int oldDpi = dpi;
    const bool scaled = newDpi != oldDpi;
    if (scaled) {
        dpi = newDpi;
        ScaleLayout(oldDpi, newDpi);
        ScaleDialogFont(oldDpi, newDpi);
        const HWND list = ::GetDlgItem(Handle(), IDC_PANE);
        const auto rowHeight = static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
        if (rowHeight > 0) {
            ::SendMessageW(list, LB_SETITEMHEIGHT, 0,
                           controls::ScaleBetweenDpis(rowHeight, oldDpi, newDpi));
        }
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (target && ::IsIconic(Handle()) && ::GetWindowPlacement(Handle(), &placement)) {
        // Minimised, the window is restored to its normal rectangle, not the icon's.
        placement.rcNormalPosition = *target;
        ::SetWindowPlacement(Handle(), &placement);
    } else if (target) {
        ::SetWindowPos(Handle(), nullptr, target->left, target->top,
                       target->right - target->left, target->bottom - target->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!scaled) return;
    // The table controls follow the client as it is now, also when the size did not change.
    RECT client{};
    if (!::IsIconic(Handle()) && ::GetClientRect(Handle(), &client))
        ArrangeControls(client.right, client.bottom);
    DrawAtDpi();
}

// Every control gets the template's font at the new DPI.
void ConsoleWindow::ScaleDialogFont(int fromDpi, int toDpi) {
    const auto current = dialogFont
                             ? dialogFont.Get()
                             : reinterpret_cast<HFONT>(::SendMessageW(Handle(), WM_GETFONT, 0, 0));
    LOGFONTW description{};
    if (!current || !::GetObjectW(current, sizeof description, &description)) return;
    description.lfHeight = controls::ScaleBetweenDpis(description.lfHeight, fromDpi, toDpi);
    win::Font scaled(::CreateFontIndirectW(&description));
    if (!scaled) return;
    for (const HWND child : win::ChildWindows(Handle()))
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(scaled.Get()), FALSE);
    dialogFont = std::move(scaled);
}

INT_PTR ConsoleWindow::RunConsole() {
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
    hideAtFirstShow = runningModally;
}

void ConsoleWindow::Show() {
    if (!Handle()) return;
    ::ShowWindow(Handle(), SW_SHOW);
    win::ComeForwardWithoutFocus(Handle());
}

void ConsoleWindow::OnShowWindow(bool shown) {
    if (!shown || !hideAtFirstShow) return;
    hideAtFirstShow = false;
    ::PostMessageW(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

const controls::LayoutEntry* ConsoleWindow::GetLayoutTable() const {
    return kConsoleLayoutTable;
}

bool ConsoleWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (singleInstance && message == singleInstance->BringForwardMessage()) {
        BringWindowForward(Handle());
        result = 0;
        return true;
    }
    switch (message) {
        case win::kDpiChangedMessage:
            OnDpiChanged(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            result = 0;
            return true;
        case WM_DESTROY:
            if (singleInstance) singleInstance->UnmarkWindow(Handle());
            return ResizableDialog::HandleMessage(message, wParam, lParam, result);
        case WM_SYSCOMMAND:
            if (OnSysCommand(static_cast<UINT>(wParam))) {
                result = 0;
                return true;
            }
            return false;
        case WM_SHOWWINDOW:
            OnShowWindow(wParam != FALSE);
            return false;
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
            result = reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<HDC>(wParam)));
            return true;
        default:
            return ResizableDialog::HandleMessage(message, wParam, lParam, result);
    }
}

bool ConsoleWindow::OnSysCommand(UINT command) {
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
