#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/pane_model.h"
#include "controls/color_list_box_win32.h"

namespace pelorin {

// The message pane on screen: a PaneModel mirrored into the dialog's colour list box. Writers
// may run before the list exists; what they wrote is shown once it is attached.
//
// A flood of reports does not redraw the list for every line. The first entry after an idle
// spell begins a burst and posts the list a note, which is handled once the thread reads its
// queue again: that ends the burst. The first few entries of a burst go to the list as they
// come, redraw on, as in any list; so the lines written before a session waits for a connect,
// while only paint messages are handled, show at once. A burst that goes on switches the
// list's redraw off until it ends, and past a full pane's worth (501 entries) the
// list is left alone altogether (every further change would only touch rows about to be
// dropped) and rebuilt from the model when the burst ends. The model's cap keeps the list, and
// so the memory, at 501 entries.
//
// The list follows the newest entry while its last row is in view. A reader who scrolled up
// keeps his rows on screen while entries come and go; back at the last row, it follows again.
//
// Text can be taken out: the list selects several rows (Shift and Ctrl), Ctrl+C copies the
// selected rows, Ctrl+A selects all, and a right click, Shift+F10 or the menu key asks for the
// context menu, which the window above offers. While the reader holds a selection of more
// than one row, new entries do not take it away from him.
class MessagePane : private PaneObserver {
public:
    static constexpr int kListId = 1000;
    // Entries of one burst written with redraw on: what a session writes before it waits for a
    // connect or a send (a line and its separator, twice). Each costs milliseconds under Wine,
    // where the list scrolls its picture for every new row.
    static constexpr std::size_t kLiveBurstEntries = 8;

    explicit MessagePane(PaneClock clock = LocalClock());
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
    // Puts the selected rows on the clipboard; false when none is selected or the clipboard
    // could not be had.
    bool CopySelection();
    void SelectAll();
    // Empties the pane and its list.
    void Clear() { model.Clear(); }
    // The whole pane as text (see PaneText).
    std::string Text() const;
    // Called with the menu's place on the screen when the reader asks for the context menu.
    void SetContextMenuHandler(std::function<void(POINT)> handler);

    // Ends a burst now instead of when the queue is read: the list rebuilt if it fell behind,
    // redraw back on and the list invalidated if it was off.
    void Flush();
    // True while a burst keeps the list's redraw switched off.
    bool RedrawSuspended() const { return suspended; }

    const PaneModel& Model() const { return model; }
    controls::ColorListBox& List();
    HWND ListHandle() const;

private:
    class PaneList;

    bool OnEntryAppended(const PaneEntry& entry) override;
    void OnFirstEntryRemoved() override;
    void OnCleared() override;
    void OnSelect(int index) override;
    void OnShowWindowRequested() override;

    void BeginBurst();
    // A context menu asked for at lParam of WM_CONTEXTMENU (-1 from the keyboard).
    void OnContextMenu(LPARAM position);
    // Refills the list from the model and selects the model's selection.
    void Rebuild();

    PaneModel model;
    std::unique_ptr<PaneList> list;
    HWND dialog = nullptr;
    std::function<void()> showWindow;
    std::function<void(POINT)> contextMenu;
    bool inBurst = false;
    bool suspended = false;
    std::size_t burstEntries = 0;  // entries written since the burst began
    bool stale = false;            // the list waits for the rebuild at the burst's end
    bool followNewest = true;      // the newest row was in view when the burst began
};

}  // namespace pelorin
