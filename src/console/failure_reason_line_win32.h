#pragma once

#include <string>

namespace pelorin {

class AdminSession;
class MessagePane;

// After a run that failed, one line in the pane's error colour that names the server and
// port and says why in plain words; nothing after a run that completed or never went out.
void AddFailureReason(MessagePane& pane, const AdminSession& session, const std::string& host,
                      unsigned port);
// The same words as plain text (one "%" for "%"), for a file; empty where the pane gets no
// line.
std::string FailureReasonText(const AdminSession& session, const std::string& host, unsigned port);

}  // namespace pelorin
