#pragma once

#include "console/message_pane_win32.h"
#include "console/server_strip_win32.h"
#include "console/single_instance_win32.h"
#include "controls/icon_button_win32.h"
#include "controls/link_button_win32.h"
#include "controls/resizable_dialog_win32.h"
#include "controls/round_group_box_win32.h"
#include "win/handles.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelorin {

// The console's window (template 102) as it looks and behaves on its own: the command buttons
// with their icons in their rounded frames, the grey status line, the message pane, the white
// background, the layout table, the system menu (About box, minimise into the tray) and the
// start in the tray. What its buttons and its timer do is decided by the class above it.
class ConsoleWindow : public controls::ResizableDialog {
public:
    ConsoleWindow();
    ~ConsoleWindow() override;

    controls::IconButton& Button(int controlId);
    controls::RoundGroupBox& Group(int controlId);
    controls::LinkButton& StatusLine() { return statusLine; }
    MessagePane& Pane() { return pane; }
    const MessagePane& Pane() const { return pane; }
    HBITMAP Banner() const { return banner.Get(); }

    // The server strip between the banner row and the message frame: shown, and the window
    // grown by its height, while `servers` holds two or more, with row `picked` selected;
    // with fewer the window is as its template made it.
    void ShowServers(const std::vector<ServerStripRow>& servers, std::size_t picked);
    // The state column of the server with `id` (the fleet monitor's report); false while the
    // strip is not shown or does not list it.
    bool SetServerState(std::uint32_t id, const std::string& text, ServerSeverity severity);
    ServerStrip& Strip() { return strip; }
    const ServerStrip& Strip() const { return strip; }

    // Hides the window so that only the tray icon is left, also when the modal run shows it
    // the first time.
    void HideIntoTray();
    // Brings a hidden window back, and in front of the others (restored, flashing) without
    // taking the keyboard from the program in use: the alarm of a failure.
    void Show();

    // The program's one-console mark: the window carries it while it exists and comes forward
    // when a second start asks. Set before the window is created.
    void SetSingleInstance(const SingleInstance* instance) { singleInstance = instance; }

    // Runs the window modally until it closes (the program's run).
    INT_PTR RunConsole();

protected:
    bool OnInitDialog() override;
    // Enter and Esc neither close the window nor run a command.
    void OnOK() override {}
    void OnCancel() override {}
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    const controls::LayoutEntry* GetLayoutTable() const override;
    // The pane's row height, the icons, the banner and the fonts drawn by the window.
    void OnDpiChanged(int oldDpi, int newDpi) override;

    // The system menu: "關於(A)..." opens the About box, minimise hides into the tray.
    bool OnSysCommand(UINT command);

private:
    void AddAboutItem();
    void SetWindowIcons();
    void AttachControls();
    // Squeezes the window's content vertically when the window is taller than its monitor's
    // work area, as a large display scale on a small screen makes it.
    void FitIntoWorkArea();
    // The icons, the banner and the fonts drawn by the window, for the DPI it is at.
    void DrawAtDpi();
    void SetButtonIcons();
    void SetBanner();
    int PaneRowHeight() const;
    HBRUSH OnCtlColor(HDC dc);
    // The band the strip fills: above the message frame, across the frame and the buttons.
    Rect StripBand() const;
    // The controls at or below this line move to make room for the strip: those under the
    // banner row.
    int BelowBannerRow() const;
    void PlaceStrip();
    void OnShowWindow(bool shown);

    win::Brush backgroundBrush;
    // The pane's row height when the window opened, and the DPI it was at.
    int firstRowHeight = 0;
    int firstRowDpi = controls::kBaseDpi;
    // The banner picture made for the window's size.
    win::Bitmap banner;
    win::Icon bigIcon;
    win::Icon smallIcon;
    MessagePane pane;
    ServerStrip strip;
    controls::LinkButton statusLine;
    std::array<controls::IconButton, 9> buttons;
    std::array<controls::RoundGroupBox, 5> frames;
    const SingleInstance* singleInstance = nullptr;
    bool runningModally = false;
    // The modal run shows the window the first time its queue is empty, after the posted
    // minimise of a start in the tray was handled: that show is undone once.
    bool hideAtFirstShow = false;
};

}  // namespace pelorin
