#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "atomic_file.h"
#include "data_folder.h"

namespace pelorin::refserver {

// Account names arrive as code page 950 bytes and are kept as such: not empty, at most
// kMaxAccountNameBytes, and no control byte (below 0x20, or 0x7F). Names compare byte for byte.
constexpr std::size_t kMaxAccountNameBytes = 64;
bool IsValidAccountName(std::string_view name);

// A password to store: not empty, no NUL byte.
bool IsStorablePassword(std::string_view password);

// The admin password hash and the mail accounts, kept in one file of the data folder. Every
// change is written to disk atomically before it takes effect in memory, so whatever a caller
// has been told succeeded survives a crash. Memory always follows the file: a change whose
// rename happened but whose folder sync failed (kUnconfirmed) is in memory too.
class AccountStore {
public:
    enum class Result { kDone, kExists, kMissing, kBadName, kBadPassword, kNotSaved, kUnconfirmed };

    static constexpr char kFileName[] = "refserver.db";

    // `folder` outlives the store; `syncFolder` is replaced only by tests.
    explicit AccountStore(const DataFolder& folder, FolderSync syncFolder = SyncFolderToDisk);

    std::filesystem::path FilePath() const { return folder.PathOf(kFileName); }
    bool FileExists() const;

    // Writes a new store holding only the admin password.
    bool Create(std::string_view adminPassword, std::string& error);
    // Replaces what is in memory with the file's content; on failure memory is unchanged.
    bool Load(std::string& error);

    bool AdminPasswordMatches(std::string_view password) const;
    // For checks made off the serving thread.
    const std::string& AdminHash() const { return adminHash; }
    Result SetAdminPassword(std::string_view password, std::string& error);
    Result AddAccount(std::string_view name, std::string_view password, std::string& error);
    Result SetAccountPassword(std::string_view name, std::string_view password, std::string& error);
    Result DeleteAccount(std::string_view name, std::string& error);

    // Account names in byte order.
    std::vector<std::string> AccountNames() const;

private:
    using HashByName = std::map<std::string, std::string, std::less<>>;

    // Writes the new content and, once it is on disk, takes it into memory.
    Result Commit(std::string admin, HashByName accounts, std::string& error);

    const DataFolder& folder;
    FolderSync syncFolder;
    std::string adminHash;
    HashByName accountHashes;
};

}  // namespace pelorin::refserver
