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

int RowCount(HWND list) {
    return static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
}

int TopRow(HWND list) {
    return static_cast<int>(::SendMessageW(list, LB_GETTOPINDEX, 0, 0));
}

// The last row is whole in view.
bool NewestInView(HWND list) {
    const int count = RowCount(list);
    return count == 0 || TopRow(list) + FullRows(list) >= count;
}

std::vector<int> SelectedRowsOf(HWND list) {
    std::vector<int> rows;
    const LRESULT count = ::SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    if (count <= 0) return rows;
    rows.resize(static_cast<std::size_t>(count));
    const LRESULT got = ::SendMessageW(list, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                       reinterpret_cast<LPARAM>(rows.data()));
    rows.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return rows;
}

bool IsRowSelected(HWND list, int row) {
    return ::SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0;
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
                    if (wParam == 'Z') {
                        owner.UndoClear();
                        return true;
                    }
                }
                if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
                    owner.OnReaderLetGo();
                    return true;
                }
                if (message == WM_KEYDOWN) {
                    // The list moves its caret and selection first; then the pane sees where
                    // the reader went.
                    result = CallDefault(message, wParam, lParam);
                    owner.OnReaderSelected();
                    return true;
                }
                break;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_LBUTTONUP:
                result = CallDefault(message, wParam, lParam);
                owner.OnReaderSelected();
                return true;
            case WM_MOUSEMOVE:
                if ((wParam & MK_LBUTTON) == 0 || ::GetCapture() != Handle()) break;
                result = CallDefault(message, wParam, lParam);
                owner.OnReaderSelected();
                return true;
            case WM_RBUTTONDOWN:
                owner.OnRightButtonDown(lParam);
                break;
            case WM_VSCROLL:
            case WM_MOUSEWHEEL:
                result = CallDefault(message, wParam, lParam);
                owner.OnReaderScrolled();
                return true;
            case WM_SIZE:
                result = CallDefault(message, wParam, lParam);
                owner.OnResized();
                return true;
            // Esc lets the reader's selection go; only then is it the list's key rather than
            // the dialog's.
            case WM_GETDLGCODE: {
                result = CallDefault(message, wParam, lParam);
                const auto* key = reinterpret_cast<const MSG*>(lParam);
                if (key && key->message == WM_KEYDOWN && key->wParam == VK_ESCAPE &&
                    !owner.follow.Following())
                    result |= DLGC_WANTMESSAGE;
                return true;
            }
            // The menu is opened on the key going down; the default handling of its release
            // would ask for it a second time.
            case WM_KEYUP:
            case WM_SYSKEYUP:
                if (wParam == VK_APPS || wParam == VK_F10) return true;
                break;
            // The characters of Ctrl+A, Ctrl+C, Ctrl+Z and Esc would start the list's search by
            // first letter.
            case WM_CHAR:
                if (wParam == 1 || wParam == 3 || wParam == 26 || wParam == 27) return true;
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
    const bool drawn = !suspended;
    if (drawn) Freeze();
    ::SendMessageW(listWindow, LB_RESETCONTENT, 0, 0);
    for (const PaneEntry& entry : model.Entries()) {
        list->AddColoredString(entry.text, entry.colour);
    }
    // A reader's rows are gone after a flood: he is left at the oldest entry left.
    if (follow.HoldsSelection()) follow.SelectionGone();
    SelectOnly(listWindow, model.Selected());
    paneSelection = model.Selected();
    if (follow.ScrolledAway()) ::SendMessageW(listWindow, LB_SETTOPINDEX, 0, 0);
    stale = false;
    if (drawn) Thaw();
}

// The list keeps taking rows but leaves the screen alone. Its own redraw switch is not
// enough: a list with redraw off still scrolls its pixels for each new row under Wine, over
// rows it then does not paint. Hidden from drawing as the default window procedure hides a
// window for WM_SETREDRAW, nothing of it moves on screen.
void MessagePane::Freeze() {
    const HWND listWindow = list->Handle();
    if (suspended || !listWindow) return;
    ::SendMessageW(listWindow, WM_SETREDRAW, FALSE, 0);
    ::DefWindowProcW(listWindow, WM_SETREDRAW, FALSE, 0);
    suspended = true;
}

void MessagePane::Thaw() {
    const HWND listWindow = list->Handle();
    if (!suspended || !listWindow) return;
    suspended = false;
    ::DefWindowProcW(listWindow, WM_SETREDRAW, TRUE, 0);
    ::SendMessageW(listWindow, WM_SETREDRAW, TRUE, 0);
    ShowNewest();
    // The whole list and its scroll bar at once, before anything else is drawn.
    ::RedrawWindow(listWindow, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
}

void MessagePane::ShowNewest() {
    const HWND listWindow = list->Handle();
    if (!listWindow || !follow.Following()) return;
    const int top = std::max(0, RowCount(listWindow) - FullRows(listWindow));
    if (TopRow(listWindow) != top)
        ::SendMessageW(listWindow, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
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
    Thaw();
}

bool MessagePane::OnEntryAppended(const PaneEntry& entry) {
    const HWND listWindow = list->Handle();
    if (!listWindow) return true;
    BeginBurst();
    // Only a burst whose end note is queued may freeze the list or let it fall behind: the
    // note is what puts both right.
    if (inBurst) {
        ++burstEntries;
        if (burstEntries > kLiveBurstEntries) Freeze();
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
    const int top = TopRow(listWindow);
    ::SendMessageW(listWindow, LB_DELETESTRING, 0, 0);
    if (paneSelection >= 0) --paneSelection;
    // The list keeps its top index while every row below the deleted one moves up, and repaints
    // nothing when that row was out of view: each row on screen would keep the picture of the
    // entry before it. A reader's rows stay where they are.
    if (!follow.Following() && top > 0) {
        ::SendMessageW(listWindow, LB_SETTOPINDEX, static_cast<WPARAM>(top - 1), 0);
    }
    if (follow.HoldsSelection() && ::SendMessageW(listWindow, LB_GETSELCOUNT, 0, 0) <= 0)
        follow.SelectionGone();
    ::InvalidateRect(listWindow, nullptr, TRUE);
}

void MessagePane::OnSelect(int index) {
    const HWND listWindow = list->Handle();
    if (!listWindow) return;
    BeginBurst();
    if (stale) return;
    // The reader's own selection is never replaced by the newest entry, and stays in view
    // where he put it.
    NoteReadersSelection();
    if (follow.HoldsSelection()) return;
    SelectNewest(index);
}

void MessagePane::SelectNewest(int index) {
    const HWND listWindow = list->Handle();
    const int top = TopRow(listWindow);
    const bool drawn = !suspended;
    // Selecting scrolls the entry into view: a reader who scrolled away is put back where he
    // was, out of sight of the screen.
    if (follow.ScrolledAway() && drawn) Freeze();
    SelectOnly(listWindow, index);
    paneSelection = index;
    if (follow.ScrolledAway()) {
        if (TopRow(listWindow) != top)
            ::SendMessageW(listWindow, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
        if (drawn) Thaw();
    } else {
        ShowNewest();
    }
}

// Rows the list selects other than the one the pane selected itself can only be the reader's,
// however he selected them.
void MessagePane::NoteReadersSelection() {
    if (follow.HoldsSelection()) return;
    const std::vector<int> rows = SelectedRowsOf(list->Handle());
    if (rows.empty() || (rows.size() == 1 && rows.front() == paneSelection)) return;
    follow.ReaderSelected(rows, -1, !follow.ScrolledAway());
}

void MessagePane::OnCleared() {
    const HWND listWindow = list->Handle();
    if (!listWindow) return;
    paneSelection = -1;
    // A burst's pending rebuild would only bring back what was just cleared.
    stale = false;
    follow.ReaderLetGo();
    ::SendMessageW(listWindow, LB_RESETCONTENT, 0, 0);
    ::InvalidateRect(listWindow, nullptr, TRUE);
}

void MessagePane::OnRestored() {
    if (!list->Handle()) return;
    follow.ReaderLetGo();
    Rebuild();
}

void MessagePane::OnReaderScrolled() {
    const HWND listWindow = list->Handle();
    follow.ReaderScrolled(NewestInView(listWindow));
}

void MessagePane::OnReaderSelected() {
    const HWND listWindow = list->Handle();
    follow.ReaderSelected(SelectedRowsOf(listWindow), RowCount(listWindow) - 1,
                          NewestInView(listWindow));
}

void MessagePane::OnReaderLetGo() {
    follow.ReaderLetGo();
    Flush();
    if (!stale) SelectNewest(model.Selected());
}

void MessagePane::OnRightButtonDown(LPARAM position) {
    const HWND listWindow = list->Handle();
    ::SetFocus(listWindow);
    const LRESULT hit = ::SendMessageW(listWindow, LB_ITEMFROMPOINT, 0, position);
    // Outside of every row the high word is set; the selection is left as it is then.
    if (HIWORD(hit) != 0) return;
    const int row = LOWORD(hit);
    if (row >= RowCount(listWindow) || IsRowSelected(listWindow, row)) return;
    const int top = TopRow(listWindow);
    SelectOnly(listWindow, row);
    if (TopRow(listWindow) != top)
        ::SendMessageW(listWindow, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    OnReaderSelected();
}

void MessagePane::OnResized() {
    // However the new size cut the rows, a following list shows its newest row.
    ShowNewest();
}

std::vector<int> MessagePane::SelectedRows() const {
    const HWND listWindow = list->Handle();
    if (!listWindow) return {};
    return SelectedRowsOf(listWindow);
}

std::string MessagePane::SelectionText() const {
    return PaneText(model.Entries(), SelectedRows());
}

bool MessagePane::CopySelection() {
    // The list is the model's mirror once a burst is over.
    Flush();
    // Separators alone are nothing to copy: the clipboard keeps what it had (the menu shows
    // the command greyed for them).
    const std::string text = SelectionText();
    if (text.empty()) return false;
    return win::SetClipboardText(list->Handle(), text);
}

void MessagePane::SelectAll() {
    const HWND listWindow = list->Handle();
    if (!listWindow) return;
    Flush();
    const auto top = ::SendMessageW(listWindow, LB_GETTOPINDEX, 0, 0);
    ::SendMessageW(listWindow, LB_SETSEL, TRUE, -1);
    ::SendMessageW(listWindow, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    OnReaderSelected();
}

void MessagePane::SetServerNameSource(std::function<std::string()> source) {
    serverName = std::move(source);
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
