// The reference server's dialogue fed arbitrary client lines (the input cut at each LF).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "account_store.h"
#include "admin_dialogue.h"
#include "data_folder.h"
#include "log_mail.h"
#include "log_rate_limit.h"
#include "server_log.h"

namespace {

using namespace pelorin::refserver;

// Makes a data folder under the temporary directory, named by the process id so that fuzzing
// processes running side by side never share one. It aborts if the folder cannot be opened,
// because every later input would run against nothing.
DataFolder OpenFolder() {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("pelorin-fuzz-" + std::to_string(::getpid()));
    std::string error;
    std::optional<DataFolder> folder = DataFolder::Open(path, true, error);
    if (!folder) std::abort();
    return std::move(*folder);
}

// Built once and kept for every input, so accounts, log and rate limit carry over between inputs.
// Members start in declaration order: `folder` must come before `store` and `mailer`, which are
// built from it.
struct Server {
    Server() : folder(OpenFolder()), store(folder), mailer(folder) {
        std::string error;
        if (!store.Create("pw", error) || !log.Open(folder, error)) std::abort();
    }
    DataFolder folder;
    AccountStore store;
    ServerLog log;
    LogMailer mailer;
    LogRateLimit shared = LogRateLimit::ForAllClients(LogRateLimit::Clock::now());
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Server server;
    ServerServices services{server.store, server.log, server.mailer};
    // Each input gets a fresh connection log and dialogue, so each input is one client's whole
    // conversation against the shared server.
    ConnectionLog log(server.log, server.shared, "fuzz");
    AdminDialogue dialogue(services, log);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        // With no LF left, substr takes the rest, so a final unterminated piece is still handled
        // as a line. The LF is never passed on; a CR before it stays in the line.
        const std::string_view line = rest.substr(0, lf);
        const LineOutcome outcome = dialogue.HandleLine(line);
        // Stopping on `npos` is needed: otherwise `lf + 1` would wrap to zero and the same line
        // would repeat forever.
        if (outcome.close || lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
    return 0;
}
