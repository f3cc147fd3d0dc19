#pragma once

#include "dialogs/account_entries_dialog_win32.h"

namespace pelorin::dialogs {

// "新增帳號": a new mail account with its password, typed twice. After OK the caller sends
// accountName and password (box 1077); the confirmation only serves the check.
class AddAccountDialog : public AccountEntriesDialog {
public:
    AddAccountDialog();
};

}  // namespace pelorin::dialogs
