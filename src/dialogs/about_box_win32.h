#pragma once

#include "dialogs/centred_dialog_win32.h"

namespace pelorin::dialogs {

// "關於": the application icon and three lines of text; nothing to hand back.
class AboutBox : public CentredDialog {
public:
    AboutBox();
};

}  // namespace pelorin::dialogs
