#include "accounts/generated_passwords.h"

#include <stdexcept>

#include "accounts/account_file.h"
#include "accounts/bulk_files.h"
#include "core/csv_text.h"

namespace pelorin {

namespace {

// The passwords of whole records. A record cut short by a kill was being written when the run
// died, so its command never went out: its password is on no server and is not used again.
void ReadEarlier(std::string_view bytes, std::map<std::string, std::string, std::less<>>& into) {
    CsvText csv = ReadCsv(bytes);
    if (csv.lastRecordUnended && !csv.records.empty()) csv.records.pop_back();
    for (std::size_t i = 1; i < csv.records.size(); ++i) {
        std::vector<std::string>& fields = csv.records[i].fields;
        if (fields.size() == 2) into[fields[0]] = std::move(fields[1]);
    }
}

}  // namespace

GeneratedPasswords::Opened GeneratedPasswords::Open(const std::string& path, bool resuming,
                                                    FileProblem& problem) {
    const bool addsToEarlier = resuming && FileExists(path);
    if (!addsToEarlier && FileExists(path)) return Opened::kExists;
    file = PrivateFile::Open(
        path,
        addsToEarlier ? PrivateFile::Opening::kAppendExisting : PrivateFile::Opening::kCreateNew,
        problem);
    if (!file) return Opened::kUnusable;
    std::string lead = CsvLine({"account", "password"});
    if (addsToEarlier) {
        std::string bytes;
        std::string reason;
        switch (file->ReadAll(kMaxAccountFileBytes, bytes, reason)) {
            case FileRead::kRead:
                break;
            case FileRead::kTooLarge:
                reason = "larger than " + std::to_string(kMaxAccountFileBytes) + " bytes";
                [[fallthrough]];
            default:
                file.reset();
                problem = {FileRefusal::kSystem, reason};
                return Opened::kUnusable;
        }
        ReadEarlier(bytes, earlier);
        lead = TornRecordEnd(bytes) + (bytes.empty() ? lead : std::string());
    }
    std::string reason;
    if (!lead.empty() && !file->Append(lead, reason)) {
        file.reset();
        problem = {FileRefusal::kSystem, reason};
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
