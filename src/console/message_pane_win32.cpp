#include "console/message_pane_win32.h"

#include "console/pane_text.h"
#include "win/clipboard.h"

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

// The list selects several rows: the one selection the model asks for replaces them all and
// becomes the anchor and caret of the next Shift selection. The caret is scrolled into view.
void SelectOnly(HWND list, int index) {
    ::SendMessageW(list, LB_SETSEL, FALSE, -1);
    if (index < 0) return;
    ::SendMessageW(list, LB_SETSEL, TRUE, index);
    ::SendMessageW(list, LB_SETANCHORINDEX, static_cast<WPARAM>(index), 0);
    ::SendMessageW(list, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
}

bool KeyDown(int key) {
    return (::GetKeyState(key) & 0x8000) != 0;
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
        result = 0;
        switch (message) {
            case WM_CONTEXTMENU:
                owner.OnContextMenu(lParam);
                return true;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (wParam == VK_APPS || (wParam == VK_F10 && KeyDown(VK_SHIFT))) {
                    owner.OnContextMenu(-1);
                    return true;
                }
                if (message == WM_KEYDOWN && KeyDown(VK_CONTROL) && !KeyDown(VK_MENU)) {
                    if (wParam == 'C') {
                        owner.CopySelection();
                        return true;
                    }
                    if (wParam == 'A') {
                        owner.SelectAll();
                        return true;
                    }
                }
                break;
            // The menu is opened on the key going down; the default handling of its release
            // would ask for it a second time.
            case WM_KEYUP:
            case WM_SYSKEYUP:
                if (wParam == VK_APPS || wParam == VK_F10) return true;
                break;
            // The characters of Ctrl+A and Ctrl+C would start the list's search by first letter.
            case WM_CHAR:
                if (wParam == 1 || wParam == 3) return true;
                break;
            default:
                break;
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
    SelectOnly(listWindow, model.Selected());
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
    // A reader who holds several selected rows, to copy them, keeps them; the list still
    // follows the newest entry unless he scrolled up.
    if (::SendMessageW(listWindow, LB_GETSELCOUNT, 0, 0) > 1) {
        if (followNewest && index >= 0)
            ::SendMessageW(listWindow, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        return;
    }
    const auto top = static_cast<int>(::SendMessageW(listWindow, LB_GETTOPINDEX, 0, 0));
    SelectOnly(listWindow, index);
    // Selecting scrolls the entry into view; a reader who scrolled up is left where he is.
    if (!followNewest) {
        ::SendMessageW(listWindow, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
        ::InvalidateRect(listWindow, nullptr, TRUE);
    }
}

void MessagePane::OnCleared() {
    const HWND listWindow = list->Handle();
    if (!listWindow) return;
    // A burst's pending rebuild would only bring back what was just cleared.
    stale = false;
    ::SendMessageW(listWindow, LB_RESETCONTENT, 0, 0);
    ::InvalidateRect(listWindow, nullptr, TRUE);
}

std::vector<int> MessagePane::SelectedRows() const {
    const HWND listWindow = list->Handle();
    std::vector<int> rows;
    if (!listWindow) return rows;
    const LRESULT count = ::SendMessageW(listWindow, LB_GETSELCOUNT, 0, 0);
    if (count <= 0) return rows;
    rows.resize(static_cast<std::size_t>(count));
    const LRESULT got = ::SendMessageW(listWindow, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                       reinterpret_cast<LPARAM>(rows.data()));
    rows.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return rows;
}

bool MessagePane::CopySelection() {
    // The list is the model's mirror once a burst is over.
    Flush();
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return false;
    return win::SetClipboardText(list->Handle(), PaneText(model.Entries(), rows));
}

void MessagePane::SelectAll() {
    const HWND listWindow = list->Handle();
    if (!listWindow) return;
    Flush();
    const auto top = ::SendMessageW(listWindow, LB_GETTOPINDEX, 0, 0);
    ::SendMessageW(listWindow, LB_SETSEL, TRUE, -1);
    ::SendMessageW(listWindow, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
}

std::string MessagePane::Text() const {
    return PaneText(model.Entries());
}

void MessagePane::SetContextMenuHandler(std::function<void(POINT)> handler) {
    contextMenu = std::move(handler);
}

void MessagePane::OnContextMenu(LPARAM position) {
    const HWND listWindow = list->Handle();
    if (!contextMenu || !listWindow) return;
    POINT at{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    if (position == -1) {
        // From the keyboard: under the caret row, or at the list's corner when it is empty
        // or the row is out of view.
        RECT row{};
        RECT client{};
        ::GetClientRect(listWindow, &client);
        const auto caret = static_cast<int>(::SendMessageW(listWindow, LB_GETCARETINDEX, 0, 0));
        at = {client.left, client.top};
        if (caret >= 0 &&
            ::SendMessageW(listWindow, LB_GETITEMRECT, static_cast<WPARAM>(caret),
                           reinterpret_cast<LPARAM>(&row)) != LB_ERR &&
            row.bottom > client.top && row.bottom <= client.bottom) {
            at = {row.left, row.bottom};
        }
        ::ClientToScreen(listWindow, &at);
    }
    contextMenu(at);
}

void MessagePane::OnShowWindowRequested() {
    if (showWindow) {
        showWindow();
    } else if (dialog) {
        ::ShowWindow(dialog, SW_SHOW);
    }
}

}  // namespace pelorin
