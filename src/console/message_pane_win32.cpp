#include "console/message_pane_win32.h"

#include <algorithm>
#include <utility>

namespace pelorin {
namespace {

// Posted to the list at the start of a burst; handled once the burst is over.
UINT BurstEndMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"Pelorin.MessagePane.BurstEnd");
    return message;
}

// Rows the list shows whole.
int FullRows(HWND list) {
    RECT client{};
    ::GetClientRect(list, &client);
    const auto rowHeight = static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    return rowHeight > 0 ? std::max(1, static_cast<int>(client.bottom) / rowHeight) : 1;
}

// The last row is in view: the reader follows the newest entries.
bool ShowsNewest(HWND list) {
    const auto count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    const auto top = static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    return count == 0 || top + FullRows(list) >= count;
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
    // A reader's rows are gone after a flood: he is left at the oldest entry left.
    if (!followNewest) ::SendMessageW(listWindow, LB_SETTOPINDEX, 0, 0);
    ::InvalidateRect(listWindow, nullptr, TRUE);
    stale = false;
}

void MessagePane::BeginBurst() {
    const HWND listWindow = list->Handle();
    if (inBurst || !listWindow) return;
    // The reader's place is taken once a burst: input waits in the queue behind the burst's
    // note, so nobody scrolls until the burst is over.
    followNewest = ShowsNewest(listWindow);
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
    const HWND listWindow = list->Handle();
    if (!listWindow) return;
    BeginBurst();
    if (stale) return;
    const auto top = static_cast<int>(::SendMessageW(listWindow, LB_GETTOPINDEX, 0, 0));
    ::SendMessageW(listWindow, LB_DELETESTRING, 0, 0);
    // The list keeps its top index while every row below the deleted one moves up, and repaints
    // nothing when that row was out of view: each row on screen would keep the picture of the
    // entry before it. A reader's rows stay where they are.
    if (!followNewest && top > 0) {
        ::SendMessageW(listWindow, LB_SETTOPINDEX, static_cast<WPARAM>(top - 1), 0);
    }
    ::InvalidateRect(listWindow, nullptr, TRUE);
}

void MessagePane::OnSelect(int index) {
    const HWND listWindow = list->Handle();
    if (!listWindow) return;
    BeginBurst();
    if (stale) return;
    const auto top = static_cast<int>(::SendMessageW(listWindow, LB_GETTOPINDEX, 0, 0));
    ::SendMessageW(listWindow, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Selecting scrolls the entry into view; a reader who scrolled up is left where he is.
    if (!followNewest) {
        ::SendMessageW(listWindow, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
        ::InvalidateRect(listWindow, nullptr, TRUE);
    }
}

void MessagePane::OnShowWindowRequested() {
    if (showWindow) {
        showWindow();
    } else if (dialog) {
        ::ShowWindow(dialog, SW_SHOW);
    }
}

}  // namespace pelorin
