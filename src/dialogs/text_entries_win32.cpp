/*
 * Copies text between a dialog's boxes and the strings bound to them, and runs the OK step for
 * dialogs with one required box or a password typed twice. A BoundText holds a reference to the
 * caller's string, so reading a box fills that string even when the BoundText is passed by value.
 * Each Accept function reads every box first, then passes the values to its check, and returns
 * whether the dialog may close.
 */
#include "dialogs/text_entries_win32.h"

#include "dialogs/dialog_texts.h"

namespace pelorin::dialogs {

void ShowTexts(const win::Dialog& dialog, std::initializer_list<BoundText> texts) {
    for (const BoundText& text : texts) dialog.SetItemText(text.box, text.value);
}

void ReadTexts(const win::Dialog& dialog, std::initializer_list<BoundText> texts) {
    // The assignment is allowed through a const BoundText because `value` is a reference; it
    // writes into the caller's string.
    for (const BoundText& text : texts) text.value = dialog.ItemText(text.box);
}

bool AcceptSingleEntry(const win::Dialog& dialog, BoundText entry) {
    ReadTexts(dialog, {entry});
    // Any step other than Close keeps the dialog open, and this function shows no message for it.
    return CheckSingleEntry(entry.value) == OkStep::Close;
}

namespace {

bool Conclude(const win::Dialog& dialog, OkStep step, BoundText password, BoundText confirmation) {
    // Only a mismatch gets a message box; every other step that is not Close keeps the dialog open
    // silently.
    if (step != OkStep::ReportMismatch) return step == OkStep::Close;
    win::ShowMessageBox(dialog.Handle(), kPasswordMismatchText, kPasswordMismatchCaption,
                        MB_ICONSTOP | MB_OK);
    // Clearing these copies empties the caller's strings, because `value` is a reference;
    // ShowTexts then empties both boxes. The account name is not passed here, so it keeps its
    // text.
    password.value.clear();
    confirmation.value.clear();
    ShowTexts(dialog, {password, confirmation});
    return false;
}

}  // namespace

bool AcceptConfirmedPassword(const win::Dialog& dialog, BoundText password,
                             BoundText confirmation) {
    ReadTexts(dialog, {password, confirmation});
    return Conclude(dialog, CheckConfirmedPassword(password.value, confirmation.value), password,
                    confirmation);
}

bool AcceptAccountEntries(const win::Dialog& dialog, BoundText accountName, BoundText password,
                          BoundText confirmation) {
    ReadTexts(dialog, {accountName, password, confirmation});
    return Conclude(dialog,
                    CheckAccountEntries(accountName.value, password.value, confirmation.value),
                    password, confirmation);
}

}  // namespace pelorin::dialogs
