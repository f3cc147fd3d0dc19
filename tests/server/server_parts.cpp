/*
 * Builds the server's parts inside the test process for tests: a new data folder under a
 * TempFolder, a log mirrored to /dev/null unless a descriptor is given, and a store created with
 * the admin password.
 */
#include "server/server_parts.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace pelorin::testing {
namespace {

std::optional<refserver::DataFolder> NewDataFolder(const TempFolder& work) {
    std::string error;
    auto folder = refserver::DataFolder::Open(work.Path() / "data", true, error);
    EXPECT_TRUE(folder) << error;
    return folder;
}

}  // namespace

// Initialisers run in member declaration order, so work and folder exist before log, store and
// mailer use *folder.
ServerParts::ServerParts(refserver::FolderSync syncFolder, int mirrorFd, std::size_t maxLogBytes)
    : quiet(::open("/dev/null", O_WRONLY | O_CLOEXEC)),
      folder(NewDataFolder(work)),
      log(mirrorFd >= 0 ? mirrorFd : quiet.Get(), maxLogBytes),
      store(*folder, syncFolder),
      mailer(*folder, syncFolder) {
    std::string error;
    EXPECT_TRUE(store.Create(kAdminPassword, error)) << error;
    EXPECT_TRUE(log.Open(*folder, error)) << error;
}

}  // namespace pelorin::testing
