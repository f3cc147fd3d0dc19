/*
 * Builds the about dialog from the IDD_ABOUT template through CentredDialog.
 */
#include "dialogs/about_box_win32.h"

#include "resource_ids.h"

namespace pelorin::dialogs {

AboutBox::AboutBox() : CentredDialog(IDD_ABOUT) {}

}  // namespace pelorin::dialogs
