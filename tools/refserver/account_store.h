#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin::refserver {

// Account names arrive as code page 950 bytes and are kept as such: not empty, at most
// kMaxAccountNameBytes, and no control byte (below 0x20, or 0x7F). Names compare byte for byte.
constexpr std::size_t kMaxAccountNameBytes = 64;
bool IsValidAccountName(std::string_view name);

// A password to store: not empty, no NUL byte.
bool IsStorablePassword(std::string_view password);

// The admin password hash and the mail accounts, kept in one file of the data folder. Every
// change is written to disk atomically before it takes effect in memory, so whatever a caller
// has been told succeeded survives a crash.
class AccountStore {
public:
    enum class Result { kDone, kExists, kMissing, kBadName, kBadPassword, kNotSaved };

    static constexpr char kFileName[] = "refserver.db";

    explicit AccountStore(std::filesystem::path folder);

    const std::filesystem::path& FilePath() const { return filePath; }
    bool FileExists() const;

    // Writes a new store holding only the admin password.
    bool Create(std::string_view adminPassword, std::string& error);
    // Replaces what is in memory with the file's content; on failure memory is unchanged.
    bool Load(std::string& error);

    bool AdminPasswordMatches(std::string_view password) const;
    Result SetAdminPassword(std::string_view password, std::string& error);
    Result AddAccount(std::string_view name, std::string_view password, std::string& error);
    Result SetAccountPassword(std::string_view name, std::string_view password, std::string& error);
    Result DeleteAccount(std::string_view name, std::string& error);

    // Account names in byte order.
    std::vector<std::string> AccountNames() const;

private:
    using HashByName = std::map<std::string, std::string, std::less<>>;

    bool Save(const std::string& admin, const HashByName& accounts, std::string& error) const;

    std::filesystem::path filePath;
    std::string adminHash;
    HashByName accountHashes;
};

}  // namespace pelorin::refserver
