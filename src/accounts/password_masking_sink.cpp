/*
 * Every report passes through MaskPassword with the row's secret before reaching the pane.
 */
#include "accounts/password_masking_sink.h"

#include "accounts/row_outcome.h"

namespace pelorin {

void PasswordMaskingSink::Report(const std::string& text) {
    pane.Report(MaskPassword(text, secret));
}

}  // namespace pelorin
