// The reference server's dialogue fed arbitrary client lines (the input cut at each LF).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "account_store.h"
#include "admin_dialogue.h"
#include "log_mail.h"
#include "server_log.h"

namespace {

using namespace pelorin::refserver;

struct Server {
    Server() : folder(MakeFolder()), store(folder), mailer(folder) {
        std::string error;
        if (!store.Create("pw", error) || !log.Open(folder, error)) std::abort();
    }
    static std::filesystem::path MakeFolder() {
        std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("pelorin-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        return folder;
    }
    std::filesystem::path folder;
    AccountStore store;
    ServerLog log;
    LogMailer mailer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Server server;
    ServerServices services{server.store, server.log, server.mailer};
    AdminDialogue dialogue(services, "fuzz");
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        const std::string_view line = rest.substr(0, lf);
        const LineOutcome outcome = dialogue.HandleLine(line);
        if (outcome.close || lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }
    return 0;
}
