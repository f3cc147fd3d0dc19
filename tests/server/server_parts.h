#pragma once

#include <optional>
#include <string>

#include "account_store.h"
#include "admin_commands.h"
#include "atomic_file.h"
#include "data_folder.h"
#include "log_mail.h"
#include "server_log.h"
#include "support/refserver_process.h"
#include "unique_fd.h"

namespace pelorin::testing {

// The server's parts in this process, on a new private data folder whose admin password is
// kAdminPassword: the store, the log (its copy for standard error goes to /dev/null unless
// `mirrorFd` says otherwise) and the outbox. `syncFolder` stands for the folder sync of every
// atomic write, so that a test can make it fail.
struct ServerParts {
    static constexpr char kAdminPassword[] = "Adm1n pass";

    explicit ServerParts(refserver::FolderSync syncFolder = refserver::SyncFolderToDisk,
                         int mirrorFd = -1,
                         std::size_t maxLogBytes = refserver::ServerLog::kMaxFileBytes);

    std::string LogText() const {
        return ReadFileText(folder->PathOf(refserver::ServerLog::kFileName));
    }

    TempFolder work;
    refserver::UniqueFd quiet;
    std::optional<refserver::DataFolder> folder;
    refserver::ServerLog log;
    refserver::AccountStore store;
    refserver::LogMailer mailer;
    refserver::ServerServices services{store, log, mailer};
};

}  // namespace pelorin::testing
