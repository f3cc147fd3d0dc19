#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/pane_follow.h"
#include "console/pane_model.h"
#include "controls/color_list_box_win32.h"

namespace pelorin {

// The message pane on screen: a PaneModel mirrored into the dialog's colour list box. Writers
// may run before the list exists; what they wrote is shown once it is attached.
//
// A flood of reports does not redraw the list for every line. The first entry after an idle
// spell begins a burst and posts the list a note, which is handled once the thread reads its
// queue again: that ends the burst. The first few entries of a burst go to the list as they
// come, drawn as in any list; so the lines written before a session waits for a connect,
// while only paint messages are handled, show at once. A burst that goes on freezes the list:
// it is taken off the screen's drawing altogether (its pixels stay as they were, nothing is
// scrolled or half painted) until the burst ends and it is drawn whole again. Past a full
// pane's worth (501 entries) the list is left alone altogether (every further change would
// only touch rows about to be dropped) and rebuilt from the model when the burst ends. The
// model's cap keeps the list, and so the memory, at 501 entries.
//
// The list follows the newest entry until the reader scrolls away from it or selects rows of
// his own (PaneFollow); a resize keeps a following list at its newest row. A reader's rows
// stay where he put them while entries come and go; back at the newest row, or after Esc,
// the list follows again.
//
// Text can be taken out: the list selects several rows (Shift and Ctrl), Ctrl+C copies the
// selected rows, Ctrl+A selects all, Ctrl+Z takes a clear back until the next entry comes,
// and a right click (which first selects the row under the pointer unless it is already
// selected), Shift+F10 or the menu key asks for the context menu, which the window above
// offers.
class MessagePane : private PaneObserver {
public:
    static constexpr int kListId = 1000;
    // Entries of one burst drawn as they come, before the list is frozen: more than a whole
    // probe or command writes between two reads of the queue (a session's end and the next
    // probe's start run together, and the connect wait handles paint only). A frozen list is
    // out of the window's drawing, so anything that uncovers it meanwhile shows the window's
    // background there: only a flood should freeze it. Each live entry costs about a
    // millisecond under Wine, where the list scrolls its picture for every new row.
    static constexpr std::size_t kLiveBurstEntries = 40;

    explicit MessagePane(PaneClock clock = LocalDatedClock());
    ~MessagePane() override;
    MessagePane(const MessagePane&) = delete;
    MessagePane& operator=(const MessagePane&) = delete;

    // Takes over the dialog's list and shows the entries written so far.
    bool Attach(HWND dialog, int listId = kListId);

    // Called when a reported error asks for the console window. Without a handler an attached
    // pane shows its dialog (SW_SHOW); an unattached one drops the request.
    void SetShowWindowHandler(std::function<void()> handler);

    void Report(std::string_view text) { model.Report(text); }
    void AddLine(std::string_view text, int red, int green, int blue) {
        model.AddLine(text, red, green, blue);
    }
    void AddPlain(std::string_view text) { model.AddPlain(text); }
    void AddReply(std::string_view text) { model.AddReply(text); }
    void AddAltReply(std::string_view text) { model.AddAltReply(text); }
    void AddError(std::string_view text) { model.AddError(text); }
    void AddWarning(std::string_view text) { model.AddWarning(text); }
    void AddSeparator() { model.AddSeparator(); }

    // The rows the reader selected, in order.
    std::vector<int> SelectedRows() const;
    // The selected rows as copy would put them on the clipboard; empty when nothing but
    // separators is selected.
    std::string SelectionText() const;
    // Puts the selected rows on the clipboard; false, and the clipboard left alone, when no
    // line is selected or the clipboard could not be had.
    bool CopySelection();
    void SelectAll();
    // Empties the pane and its list; UndoClear brings the rows back until the next entry.
    void Clear() { model.Clear(); }
    void UndoClear() { model.UndoClear(); }
    // The whole pane as text (see PaneText).
    std::string Text() const;
    // Where the name of the server comes from for the heading of a saved pane.
    void SetServerNameSource(std::function<std::string()> source);
    std::string ServerName() const { return serverName ? serverName() : std::string(); }
    const PaneFollow& Follow() const { return follow; }
    // Called with the menu's place on the screen when the reader asks for the context menu.
    void SetContextMenuHandler(std::function<void(POINT)> handler);

    // Ends a burst now instead of when the queue is read: the list rebuilt if it fell behind,
    // and drawn whole again if it was frozen.
    void Flush();
    // True while a burst keeps the list frozen.
    bool RedrawSuspended() const { return suspended; }

    const PaneModel& Model() const { return model; }
    controls::ColorListBox& List();
    HWND ListHandle() const;

private:
    class PaneList;

    bool OnEntryAppended(const PaneEntry& entry) override;
    void OnFirstEntryRemoved() override;
    void OnCleared() override;
    void OnRestored() override;
    void OnSelect(int index) override;
    void OnShowWindowRequested() override;

    void BeginBurst();
    void Freeze();
    void Thaw();
    // A context menu asked for at lParam of WM_CONTEXTMENU (-1 from the keyboard).
    void OnContextMenu(LPARAM position);
    // What the reader did to the list, after the list did it.
    void OnReaderScrolled();
    void OnReaderSelected();
    void OnReaderLetGo();
    // A right click at lParam of WM_RBUTTONDOWN: a row outside the selection becomes it.
    void OnRightButtonDown(LPARAM position);
    void OnResized();
    void NoteReadersSelection();
    // The pane's own selection of the model's newest entry, shown unless the reader is away.
    void SelectNewest(int index);
    // A following list shows its newest row at the bottom.
    void ShowNewest();
    // Refills the list from the model and selects the model's selection.
    void Rebuild();

    PaneModel model;
    std::unique_ptr<PaneList> list;
    HWND dialog = nullptr;
    std::function<void()> showWindow;
    std::function<void(POINT)> contextMenu;
    std::function<std::string()> serverName;
    PaneFollow follow;
    bool inBurst = false;
    bool suspended = false;
    std::size_t burstEntries = 0;  // entries written since the burst began
    bool stale = false;            // the list waits for the rebuild at the burst's end
    int paneSelection = -1;        // the row the pane itself selected last
};

}  // namespace pelorin
