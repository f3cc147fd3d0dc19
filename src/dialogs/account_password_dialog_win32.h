#pragma once

#include "dialogs/account_entries_dialog_win32.h"

namespace pelorin::dialogs {

// "修改密碼": a new password for an existing mail account, typed twice. After OK the caller
// sends accountName and confirmation (box 1073, labelled "確定密碼："); the password box only
// serves the check.
class AccountPasswordDialog : public AccountEntriesDialog {
public:
    AccountPasswordDialog();
};

}  // namespace pelorin::dialogs
