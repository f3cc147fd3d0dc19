#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace pelorin::cli_test {

// A private folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }
    // Writes a file in the folder and gives its path.
    std::string WriteFile(const std::string& name, const std::string& content) const;

private:
    std::filesystem::path path;
};

// The real reference server on 127.0.0.1 with a port of the system's choosing, its data in a
// folder of its own. Stopped with SIGTERM when the object goes.
class RefServerInstance {
public:
    explicit RefServerInstance(const std::string& adminPassword);
    ~RefServerInstance();
    RefServerInstance(const RefServerInstance&) = delete;
    RefServerInstance& operator=(const RefServerInstance&) = delete;

    bool Running() const { return port != 0; }
    std::string Host() const { return "127.0.0.1"; }
    unsigned Port() const { return port; }
    const std::filesystem::path& Folder() const { return folder.Path(); }
    std::filesystem::path Outbox() const { return folder.Path() / "data" / "outbox"; }
    std::string Log() const;

private:
    TempFolder folder;
    pid_t pid = -1;
    unsigned port = 0;
};

}  // namespace pelorin::cli_test
