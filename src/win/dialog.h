#pragma once

#include "win/window_object.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace pelorin::win {

// A dialog built from a template of the program's resources. The object pointer travels in
// the create call's lParam and is bound to the window (WindowObject) until the window goes,
// so no handler ever runs on a half-destroyed object. Owner-draw messages are handed to the
// control object that took over the child window (see Control).
class Dialog : public WindowObject {
public:
    explicit Dialog(int templateId);
    ~Dialog() override;

    // Runs the dialog modally; returns the value given to EndDialog (-1 when it could not be made).
    INT_PTR RunModal(HWND owner);
    // Creates the dialog without a modal loop (tests and embedding). EndDialog then only
    // records the result; Destroy or the destructor removes the window.
    bool CreateModeless(HWND owner);
    void Destroy();

    HWND Handle() const { return hwnd; }
    HWND Item(int id) const { return ::GetDlgItem(hwnd, id); }
    std::string ItemText(int id) const;
    void SetItemText(int id, std::string_view utf8) const;
    int TemplateId() const { return templateId; }

    // The result a modeless dialog was ended with, if it was.
    std::optional<INT_PTR> EndedWith() const { return endedWith; }
    void EndDialog(INT_PTR result);

protected:
    // Return true to let the system give the focus to the first tab stop.
    virtual bool OnInitDialog() { return true; }
    // WM_COMMAND; the default sends IDOK to OnOK and IDCANCEL to OnCancel.
    virtual bool OnCommand(int id, int notifyCode, HWND control);
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // Any other message; return true when handled, with the message's result in `result`.
    virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    int templateId;
    HWND hwnd = nullptr;
    bool modal = false;
    std::optional<INT_PTR> endedWith;
};

// Shows a message box owned by `owner` with UTF-8 texts.
int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type);

}  // namespace pelorin::win
