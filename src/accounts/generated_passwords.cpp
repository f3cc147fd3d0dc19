#include "accounts/generated_passwords.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "accounts/account_file.h"
#include "accounts/bulk_files.h"
#include "core/csv_text.h"

namespace pelorin {

namespace {

constexpr std::string_view kHeaderFields[] = {"account", "password"};

// The passwords of whole records. A record cut short by a kill or a full disk was being written
// when the run stopped, so its command never went out: its password is on no server and is not
// used again. False when the text is not a file of generated passwords at all: a resumed run
// given another file of the user's must not add passwords to it.
bool ReadEarlier(std::string_view bytes, std::map<std::string, std::string, std::less<>>& into) {
    CsvText csv = ReadCsv(bytes);
    if (csv.lastRecordUnended && !csv.records.empty()) csv.records.pop_back();
    if (csv.records.empty()) return bytes.empty();
    const std::vector<std::string>& header = csv.records[0].fields;
    if (!std::equal(header.begin(), header.end(), std::begin(kHeaderFields),
                    std::end(kHeaderFields))) {
        return false;
    }
    for (std::size_t i = 1; i < csv.records.size(); ++i) {
        std::vector<std::string>& fields = csv.records[i].fields;
        if (fields.size() == 2) into[fields[0]] = std::move(fields[1]);
    }
    return true;
}

// What follows a record cut short before the next record: a line end alone would make it whole,
// and a later resume would take the part of a password that was written for the account's own.
// Two more fields keep it out of every later reading (and out of reset-passwords, which refuses
// the line instead of setting the cut password).
std::string TornRecordVoid(std::string_view bytes) {
    std::string end = TornRecordEnd(bytes);
    if (end.empty()) return end;
    end.insert(end.size() - 2, ",,cut short");
    return end;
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
        if (!ReadEarlier(bytes, earlier)) {
            file.reset();
            earlier.clear();
            problem = {
                FileRefusal::kSystem,
                "not a file of generated passwords (its first line is not account,password)"};
            return Opened::kUnusable;
        }
        lead = TornRecordVoid(bytes) + (bytes.empty() ? lead : std::string());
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
