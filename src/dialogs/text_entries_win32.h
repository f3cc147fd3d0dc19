#pragma once

#include "dialogs/ok_step_rules.h"
#include "win/dialog.h"

#include <initializer_list>
#include <string>

namespace pelorin::dialogs {

// A text value of a dialog and the box that shows it.
struct BoundText {
    std::string& value;
    int box;
};

// Opening a dialog copies the values into their boxes; OK copies every box back, verbatim.
void ShowTexts(const win::Dialog& dialog, std::initializer_list<BoundText> texts);
void ReadTexts(const win::Dialog& dialog, std::initializer_list<BoundText> texts);

// The OK step of a dialog with one required box: true when the dialog may close.
bool AcceptSingleEntry(const win::Dialog& dialog, BoundText entry);

// The OK step of a dialog where a password is typed twice. A mismatch is reported in a
// message box owned by the dialog, after which both password boxes are emptied. True when
// the dialog may close.
bool AcceptConfirmedPassword(const win::Dialog& dialog, BoundText password, BoundText confirmation);

// The same with an account name that must be filled as well; it stays after a mismatch.
bool AcceptAccountEntries(const win::Dialog& dialog, BoundText accountName, BoundText password,
                          BoundText confirmation);

}  // namespace pelorin::dialogs
