#include "console/message_pane_win32.h"

#include <utility>

namespace pelorin {
namespace {

// Posted to the list at the start of a burst; handled once the burst is over.
UINT BurstEndMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"Pelorin.MessagePane.BurstEnd");
    return message;
}

}  // namespace

// The pane's list: the colour list box that also receives the burst's end note.
class MessagePane::PaneList : public controls::ColorListBox {
public:
    explicit PaneList(MessagePane& owner) : owner(owner) {}

protected:
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message == BurstEndMessage()) {
            owner.Flush();
            result = 0;
            return true;
        }
        return ColorListBox::HandleMessage(message, wParam, lParam, result);
    }

private:
    MessagePane& owner;
};

MessagePane::MessagePane(PaneClock clock)
    : model(std::move(clock)), list(std::make_unique<PaneList>(*this)) {
    model.SetObserver(this);
}

MessagePane::~MessagePane() {
    model.SetObserver(nullptr);
}

controls::ColorListBox& MessagePane::List() {
    return *list;
}

HWND MessagePane::ListHandle() const {
    return list->Handle();
}

void MessagePane::SetShowWindowHandler(std::function<void()> handler) {
    showWindow = std::move(handler);
}

bool MessagePane::Attach(HWND newDialog, int listId) {
    if (!list->Attach(newDialog, listId)) return false;
    dialog = newDialog;
    Rebuild();
    return true;
}

void MessagePane::Rebuild() {
    const HWND listWindow = list->Handle();
    ::SendMessageW(listWindow, LB_RESETCONTENT, 0, 0);
    for (const PaneEntry& entry : model.Entries()) {
        list->AddColoredString(entry.text, entry.colour);
    }
    ::SendMessageW(listWindow, LB_SETCURSEL, static_cast<WPARAM>(model.Selected()), 0);
    stale = false;
}

void MessagePane::BeginBurst() {
    const HWND listWindow = list->Handle();
    if (inBurst || !listWindow) return;
    // Without the note in the queue nothing would end the burst: stay live then.
    if (!::PostMessageW(listWindow, BurstEndMessage(), 0, 0)) return;
    inBurst = true;
    burstEntries = 0;
}

void MessagePane::Flush() {
    const HWND listWindow = list->Handle();
    if (!inBurst || !listWindow) return;
    inBurst = false;
    if (stale) Rebuild();
    if (suspended) {
        suspended = false;
        ::SendMessageW(listWindow, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(listWindow, nullptr, TRUE);
    }
}

bool MessagePane::OnEntryAppended(const PaneEntry& entry) {
    const HWND listWindow = list->Handle();
    if (!listWindow) return true;
    BeginBurst();
    // Only a burst whose end note is queued may switch redraw off or fall behind: the note is
    // what puts both right.
    if (inBurst) {
        ++burstEntries;
        if (burstEntries > kLiveBurstEntries && !suspended) {
            ::SendMessageW(listWindow, WM_SETREDRAW, FALSE, 0);
            suspended = true;
        }
        if (burstEntries > kPaneCapacity) stale = true;
    }
    if (stale) return true;
    return list->AddColoredString(entry.text, entry.colour) >= 0;
}

void MessagePane::OnFirstEntryRemoved() {
    if (!list->Handle()) return;
    BeginBurst();
    if (!stale) ::SendMessageW(list->Handle(), LB_DELETESTRING, 0, 0);
}

void MessagePane::OnSelect(int index) {
    if (!list->Handle()) return;
    BeginBurst();
    if (!stale) ::SendMessageW(list->Handle(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void MessagePane::OnShowWindowRequested() {
    if (showWindow) {
        showWindow();
    } else if (dialog) {
        ::ShowWindow(dialog, SW_SHOW);
    }
}

}  // namespace pelorin
