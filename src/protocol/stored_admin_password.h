#pragma once

#include <string>

namespace pelorin {

// The admin password that later commands use without asking again: empty at start-up, never
// persisted, set by a successful login and by the console's prompts, emptied when the server
// refuses it. Touched from the UI thread only.
std::string GetStoredPassword();
void SetStoredPassword(const std::string& value);

}  // namespace pelorin
