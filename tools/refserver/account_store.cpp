/*
 * Keeps the admin password hash and the account hashes in one text file. Load parses the file
 * strictly and replaces memory only when every line is valid. Each mutator first checks the name
 * and password, hashes the password, and builds a changed copy of the map. It then hands that copy
 * to Commit, which writes the whole file atomically before adopting the new content. Until Commit
 * succeeds, memory is untouched.
 */
#include "account_store.h"

#include <utility>

#include "password_hash.h"

namespace pelorin::refserver {
namespace {

// File layout, one record a line, LF-terminated:
//   pelorin-refserver-store 1
//   admin <hash>
//   account <hash> <name>        (name last: it may hold blanks)
constexpr std::string_view kHeader = "pelorin-refserver-store 1";
// Both tags end in a blank, so a prefix match also requires the separator.
constexpr std::string_view kAdminTag = "admin ";
constexpr std::string_view kAccountTag = "account ";

// The map's order puts account lines in byte order of name. The name goes after the hash so that
// the first blank of the remainder separates the two.
std::string Serialize(const std::string& admin,
                      const std::map<std::string, std::string, std::less<>>& accounts) {
    std::string text;
    text.append(kHeader).append("\n");
    text.append(kAdminTag).append(admin).append("\n");
    for (const auto& [name, hash] : accounts) {
        text.append(kAccountTag).append(hash).append(" ").append(name).append("\n");
    }
    return text;
}

}  // namespace

bool IsValidAccountName(std::string_view name) {
    // Bytes from 0x80 up pass, which keeps code page 950 names. Length is counted in bytes, not
    // characters.
    if (name.empty() || name.size() > kMaxAccountNameBytes) return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // A tab (0x09) or DEL (0x7F) is enough to reject a name.
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

bool IsStorablePassword(std::string_view password) {
    return !password.empty() && password.find('\0') == std::string_view::npos;
}

AccountStore::AccountStore(const DataFolder& dataFolder, FolderSync sync)
    : folder(dataFolder), syncFolder(std::move(sync)) {}

bool AccountStore::FileExists() const {
    return folder.Has(kFileName);
}

// Only kDone counts as success here. Any other outcome of Commit prefixes error and returns false.
bool AccountStore::Create(std::string_view adminPassword, std::string& error) {
    if (!IsStorablePassword(adminPassword)) {
        error = "the admin password is empty or holds a NUL byte";
        return false;
    }
    auto hash = HashPassword(adminPassword);
    if (!hash) {
        error = "libcrypt could not hash the admin password";
        return false;
    }
    // An empty account map means the new store holds only the admin line.
    if (Commit(std::move(*hash), {}, error) == Result::kDone) return true;
    error = "cannot create the store: " + error;
    return false;
}

bool AccountStore::Load(std::string& error) {
    std::string text;
    if (!ReadWholeFile(folder, kFileName, text, error)) return false;
    const auto corrupt = [&](const std::string& why) {
        error = FilePath().string() + " is damaged: " + why;
        return false;
    };
    // The trailing LF also means every find('\n') in the loop succeeds, so remove_prefix(end + 1)
    // never runs past the text.
    if (text.empty() || text.back() != '\n') return corrupt("it does not end with a line end");

    std::string admin;
    HashByName accounts;
    std::string_view rest(text);
    for (std::size_t lineNumber = 1; !rest.empty(); ++lineNumber) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        const std::string where = "line " + std::to_string(lineNumber);
        if (lineNumber == 1) {
            // Only an exact match passes. Any other header, including another format number, is
            // refused.
            if (line != kHeader) return corrupt("unknown header");
        } else if (line.substr(0, kAdminTag.size()) == kAdminTag) {
            const std::string_view hash = line.substr(kAdminTag.size());
            // A second admin line is damage, as is a hash that does not look like one.
            if (!admin.empty() || !LooksLikePasswordHash(hash)) return corrupt(where);
            admin = hash;
        } else if (line.substr(0, kAccountTag.size()) == kAccountTag) {
            const std::string_view fields = line.substr(kAccountTag.size());
            // The split is at the first blank, because a hash holds none and a name may hold
            // several. "account h a b" gives hash "h" and name "a b".
            const std::size_t blank = fields.find(' ');
            if (blank == std::string_view::npos) return corrupt(where);
            const std::string_view hash = fields.substr(0, blank);
            const std::string_view name = fields.substr(blank + 1);
            if (!LooksLikePasswordHash(hash) || !IsValidAccountName(name)) return corrupt(where);
            // emplace returns false when the name is already present, so a name that appears twice
            // fails the load.
            if (!accounts.emplace(name, hash).second) return corrupt(where + " repeats a name");
        } else {
            // Empty lines and unknown tags are damage too.
            return corrupt(where);
        }
    }
    if (admin.empty()) return corrupt("no admin password");
    // Memory changes only here, after every line has passed.
    adminHash = std::move(admin);
    accountHashes = std::move(accounts);
    return true;
}

bool AccountStore::AdminPasswordMatches(std::string_view password) const {
    return PasswordMatches(password, adminHash);
}

AccountStore::Result AccountStore::SetAdminPassword(std::string_view password, std::string& error) {
    if (!IsStorablePassword(password)) return Result::kBadPassword;
    auto hash = HashPassword(password);
    // A failure inside the hash function is reported as kBadPassword, the same as a refused
    // password.
    if (!hash) return Result::kBadPassword;
    return Commit(std::move(*hash), accountHashes, error);
}

AccountStore::Result AccountStore::AddAccount(std::string_view name, std::string_view password,
                                              std::string& error) {
    if (!IsValidAccountName(name)) return Result::kBadName;
    // The order of the checks decides the result. An existing name gives kExists even when the
    // password would also be refused.
    if (accountHashes.find(name) != accountHashes.end()) return Result::kExists;
    if (!IsStorablePassword(password)) return Result::kBadPassword;
    auto hash = HashPassword(password);
    if (!hash) return Result::kBadPassword;
    // The change is made on a copy, so a failed write leaves the current accounts as they were.
    HashByName changed = accountHashes;
    changed.emplace(name, std::move(*hash));
    return Commit(adminHash, std::move(changed), error);
}

AccountStore::Result AccountStore::SetAccountPassword(std::string_view name,
                                                      std::string_view password,
                                                      std::string& error) {
    if (!IsValidAccountName(name)) return Result::kBadName;
    if (accountHashes.find(name) == accountHashes.end()) return Result::kMissing;
    if (!IsStorablePassword(password)) return Result::kBadPassword;
    auto hash = HashPassword(password);
    if (!hash) return Result::kBadPassword;
    HashByName changed = accountHashes;
    // The find cannot miss, because the name was found in accountHashes just above.
    changed.find(name)->second = std::move(*hash);
    return Commit(adminHash, std::move(changed), error);
}

AccountStore::Result AccountStore::DeleteAccount(std::string_view name, std::string& error) {
    if (!IsValidAccountName(name)) return Result::kBadName;
    const auto found = accountHashes.find(name);
    if (found == accountHashes.end()) return Result::kMissing;
    HashByName changed = accountHashes;
    changed.erase(std::string(name));
    return Commit(adminHash, std::move(changed), error);
}

std::vector<std::string> AccountStore::AccountNames() const {
    std::vector<std::string> names;
    names.reserve(accountHashes.size());
    for (const auto& entry : accountHashes) names.push_back(entry.first);
    return names;
}

// kNotWritten leaves memory untouched. kWritten and kUnconfirmed both adopt the new content,
// because the file has changed in both cases, but only kWritten reports kDone.
AccountStore::Result AccountStore::Commit(std::string admin, HashByName accounts,
                                          std::string& error) {
    const WriteOutcome outcome =
        WriteFileAtomically(folder, kFileName, Serialize(admin, accounts), error, syncFolder);
    if (outcome == WriteOutcome::kNotWritten) return Result::kNotSaved;
    adminHash = std::move(admin);
    accountHashes = std::move(accounts);
    return outcome == WriteOutcome::kWritten ? Result::kDone : Result::kUnconfirmed;
}

}  // namespace pelorin::refserver
