#include "accounts/generated_passwords.h"

#include <stdexcept>

#include "accounts/account_file.h"
#include "accounts/bulk_files.h"
#include "core/csv_text.h"

namespace pelorin {

GeneratedPasswords::Opened GeneratedPasswords::Open(const std::string& path, bool resuming,
                                                    std::string& reason) {
    const bool addsToEarlier = resuming && FileExists(path);
    if (addsToEarlier) {
        std::string bytes;
        if (ReadWholeFile(path, kMaxAccountFileBytes, bytes, reason) != FileRead::kRead) {
            return Opened::kUnusable;
        }
        for (AccountRow& row : ReadAccountFile(bytes).rows) {
            earlier[row.account] = std::move(row.password);
        }
    } else if (FileExists(path)) {
        return Opened::kExists;
    }
    file = PrivateFile::Open(
        path,
        addsToEarlier ? PrivateFile::Opening::kAppendExisting : PrivateFile::Opening::kCreateNew,
        reason);
    if (!file) return Opened::kUnusable;
    if (!addsToEarlier && !file->Append(CsvLine({"account", "password"}), reason)) {
        file.reset();
        return Opened::kUnusable;
    }
    return Opened::kOpened;
}

GeneratedPasswords::Taken GeneratedPasswords::For(const std::string& account,
                                                  const PasswordPolicy& policy,
                                                  const RandomSource& random) {
    Taken taken;
    if (const auto found = earlier.find(account); found != earlier.end()) {
        taken.password = found->second;
        return taken;
    }
    std::string password;
    try {
        password = GeneratePassword(policy, account, random);
    } catch (const std::runtime_error& error) {
        taken.failure = Failure::kNoRandom;
        taken.reason = error.what();
        return taken;
    }
    if (password.empty()) {
        taken.failure = Failure::kNotGenerated;
        return taken;
    }
    if (!file || !file->Append(CsvLine({account, password}), taken.reason)) {
        taken.failure = Failure::kUnwritable;
        return taken;
    }
    earlier[account] = password;
    taken.password = std::move(password);
    return taken;
}

}  // namespace pelorin
