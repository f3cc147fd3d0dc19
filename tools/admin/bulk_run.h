#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "admin_options.h"
#include "dialogue_runner.h"
#include "interrupt_watch.h"
#include "messages.h"

namespace pelorin::admin {

// What import and reset-passwords need from the program around them.
struct BulkSetup {
    const AdminOptions& options;
    const Messages& texts;
    InterruptWatch& interrupts;
    // Connection and admin password; keyword AUSR or EUSR.
    DialogueRequest request;
    std::function<void(std::string_view)> out;
    std::function<void(std::string_view)> err;
    // Tells a usage error in the form asked for and gives its exit code.
    std::function<int(const std::string&)> refuse;
};

// Checks the account file, then sends one command a row at the rate asked for, keeping the
// result file so that a run cut short resumes without sending any row twice.
int RunBulk(const BulkSetup& setup);

}  // namespace pelorin::admin
