/*
 * Runs resource-template dialogs, modal or modeless, and routes their messages to virtual
 * handlers. DialogProc binds the object from the WM_INITDIALOG lParam, looks it up for each later
 * message and unbinds it on WM_NCDESTROY. Dispatch handles init, commands and owner-draw messages
 * for a subclassed Control, then falls back to HandleMessage. endedWith is cleared at each start
 * and set by EndDialog, which lets RunModal tell an answered dialog from one closed by the quit
 * message. ShowMessageBox makes the same distinction by looking for a pending quit message.
 */
#include "win/dialog.h"

#include "win/control.h"
#include "win/procedure_guard.h"
#include "win/text.h"
#include "win/window_text.h"

namespace pelorin::win {

Dialog::Dialog(int templateId) : templateId(templateId) {}

Dialog::~Dialog() {
    Destroy();
}

INT_PTR Dialog::RunModal(HWND owner) {
    modal = true;
    // Cleared so an answer from an earlier run cannot count as this one's.
    endedWith.reset();
    const INT_PTR result =
        ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), owner,
                          &Dialog::DialogProc, reinterpret_cast<LPARAM>(this));
    modal = false;
    // The quit message ends the modal loop with no answer given (the program is ending), and
    // the platform then returns IDOK: nothing the window holds may be taken as confirmed.
    if (result != -1 && !endedWith) return IDCANCEL;
    return result;
}

bool Dialog::CreateModeless(HWND owner) {
    modal = false;
    endedWith.reset();
    return ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), owner,
                                &Dialog::DialogProc, reinterpret_cast<LPARAM>(this)) != nullptr;
}

void Dialog::Destroy() {
    // A modal window is removed by its own loop after EndDialog, so only a modeless one is
    // destroyed here; once the window is gone, WM_NCDESTROY has already nulled hwnd.
    if (hwnd && !modal) ::DestroyWindow(hwnd);
}

std::string Dialog::ItemText(int id) const {
    const HWND item = Item(id);
    return item ? WindowText(item) : std::string();
}

void Dialog::SetItemText(int id, std::string_view utf8) const {
    ::SetDlgItemTextW(hwnd, id, Widen(utf8).c_str());
}

void Dialog::EndDialog(INT_PTR result) {
    // Recorded even without a modal loop, which is how a modeless dialog reports its result
    // through EndedWith.
    endedWith = result;
    if (modal && hwnd) ::EndDialog(hwnd, result);
}

bool Dialog::OnCommand(int id, int /*notifyCode*/, HWND /*control*/) {
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

bool Dialog::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) {
    return false;
}

INT_PTR CALLBACK Dialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The object pointer arrives only here; any message before WM_INITDIALOG finds no bound
        // object and gets FALSE.
        auto* self = reinterpret_cast<Dialog*>(lParam);
        BindObject(window, self);
        self->hwnd = window;
    }
    auto* self = ObjectFromHandle<Dialog>(window);
    if (!self) return FALSE;
    // The handle is about to become invalid, so the binding is dropped and hwnd cleared; Destroy
    // and EndDialog then do nothing to the window.
    if (message == WM_NCDESTROY) {
        UnbindObject(window);
        self->hwnd = nullptr;
        return FALSE;
    }
    // FALSE hands the message to the dialog manager's default processing.
    return GuardProcedure(
        "dialog procedure", [&] { return self->Dispatch(message, wParam, lParam); },
        [] { return INT_PTR{FALSE}; });
}

INT_PTR Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog() ? TRUE : FALSE;
        case WM_COMMAND:
            return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam))
                       ? TRUE
                       : FALSE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // Only a child taken over by a Control is drawn here; other owner-drawn items fall
            // through to HandleMessage.
            if (Control* control = Control::FromHandle(item->hwndItem)) {
                control->Draw(*item);
                ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            break;
        }
        case WM_MEASUREITEM: {
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // MEASUREITEMSTRUCT carries no window handle, so the control is found from its id.
            if (Control* control = Control::FromHandle(Item(static_cast<int>(item->CtlID)))) {
                control->Measure(*item);
                ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
                return TRUE;
            }
            break;
        }
        default:
            break;
    }
    LRESULT result = 0;
    // FALSE leaves unhandled messages to the dialog manager.
    if (!HandleMessage(message, wParam, lParam, result)) return FALSE;
    switch (message) {
        // These return their result directly instead of through DWLP_MSGRESULT.
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
            return static_cast<INT_PTR>(result);
        default:
            // Every other handled message reports its result through DWLP_MSGRESULT, with TRUE
            // meaning it was handled.
            if (hwnd) ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
            return TRUE;
    }
}

int ShowMessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
    const int answer = ::MessageBoxW(owner, Widen(text).c_str(), Widen(caption).c_str(), type);
    // As for a dialog: a box the quit message closed was not answered. Its loop puts the quit
    // message back for the loops further out.
    MSG quit;
    // PM_NOREMOVE leaves the quit message queued so the outer loops still see it and end.
    if (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) return IDCANCEL;
    return answer;
}

}  // namespace pelorin::win
