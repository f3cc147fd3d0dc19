#pragma once

// The console's template with every custom control taken over, as the console window sets it
// up: icons on the buttons, the grey status line, the rounded group boxes, the message pane,
// the white background and the console's layout table.

#include <windows.h>

#include <array>

#include "console/console_layout.h"
#include "console/message_pane.h"
#include "controls/icon_button.h"
#include "controls/link_button.h"
#include "controls/resizable_dialog.h"
#include "controls/round_group_box.h"
#include "win/handles.h"

namespace pelorin::testing {

// An icon button that counts its drawing passes and remembers the last item state.
class CountingIconButton : public controls::IconButton {
public:
    void Draw(const DRAWITEMSTRUCT& item) override {
        ++draws;
        lastItemState = item.itemState;
        IconButton::Draw(item);
    }
    int draws = 0;
    UINT lastItemState = 0;
};

class CountingLinkButton : public controls::LinkButton {
public:
    void Draw(const DRAWITEMSTRUCT& item) override {
        ++draws;
        LinkButton::Draw(item);
    }
    int draws = 0;
};

class ConsoleWindow : public controls::ResizableDialog {
public:
    ConsoleWindow();
    ~ConsoleWindow() override;

    const controls::LayoutEntry* GetLayoutTable() const override { return kConsoleLayoutTable; }

    CountingIconButton& Button(int controlId);
    controls::RoundGroupBox& Group(int controlId);
    CountingLinkButton& StatusLine() { return statusLine; }
    MessagePane& Pane() { return pane; }
    // The last WM_COMMAND: control id and notification code.
    int lastCommandId = 0;
    int lastNotifyCode = -1;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int notifyCode, HWND control) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    std::array<CountingIconButton, 9> buttons;
    std::array<controls::RoundGroupBox, 5> groups;
    CountingLinkButton statusLine;
    MessagePane pane;
    win::Brush backgroundBrush;
};

}  // namespace pelorin::testing
