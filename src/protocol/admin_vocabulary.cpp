/*
 * Holds the table of command keywords, with the argument lines each one sends and the stage that
 * awaits each, and answers lookups on it. It also builds the report texts that carry a number. A
 * session finds its entry with FindKeyword, then uses StageAfterKeyword, ArgumentIn and
 * StageAfterArgument to choose which line to send after each reply. Every report built here starts
 * with kErrorPrefix, and seconds are printed in their shortest decimal form.
 */
#include "protocol/admin_vocabulary.h"

#include <cstdio>

#include "protocol/line_grammar.h"

namespace pelorin {
namespace {

// The one argument of the admin password change; marked secret, so it is shown masked.
constexpr ArgumentInfo kNewAdminPassword{ArgumentRole::kNewAdminPassword,
                                         DialogueStage::kApwdArgument, true, "新管理者密碼"};

// Searched in order by FindKeyword. argumentCount says how many of the two argument slots are
// used; unused slots stay value-initialised. Only the probe entry has its probe flag set.
constexpr KeywordInfo kKeywords[] = {
    {kLoginKeyword, false, 0, {}},
    {kChangeAdminPasswordKeyword, false, 1, {{kNewAdminPassword}}},
    {kAddAccountKeyword,
     false,
     2,
     {{{ArgumentRole::kAccount, DialogueStage::kAusrAccount, false, "帳號"},
       {ArgumentRole::kAccountPassword, DialogueStage::kAusrPassword, true, "帳號密碼"}}}},
    {kEditAccountKeyword,
     false,
     2,
     {{{ArgumentRole::kAccount, DialogueStage::kEusrAccount, false, "帳號"},
       {ArgumentRole::kAccountPassword, DialogueStage::kEusrPassword, true, "帳號密碼"}}}},
    {kDeleteAccountKeyword,
     false,
     1,
     {{{ArgumentRole::kAccount, DialogueStage::kDusrAccount, false, "帳號"}}}},
    {kListAccountsKeyword, false, 0, {}},
    {kSendLogKeyword,
     false,
     1,
     {{{ArgumentRole::kRecipient, DialogueStage::kVlogRecipient, false, "收件人地址"}}}},
    {kRestartKeyword, false, 0, {}},
    {kProbeKeyword, true, 0, {}},
};

}  // namespace

// Example: AUSR moves to kAusrAccount after its keyword line, while QUSR, with no arguments, goes
// straight to kCommandDone.
DialogueStage KeywordInfo::StageAfterKeyword() const {
    return argumentCount > 0 ? arguments[0].stage : DialogueStage::kCommandDone;
}

// Looks only through the used slots, so an unused, default-filled slot never matches a stage.
const ArgumentInfo* KeywordInfo::ArgumentIn(DialogueStage stage) const {
    for (std::size_t i = 0; i < argumentCount; ++i) {
        if (arguments[i].stage == stage) return &arguments[i];
    }
    return nullptr;
}

// For AUSR, index 0 leads to kAusrPassword, and index 1, the last, leads to kCommandDone.
DialogueStage KeywordInfo::StageAfterArgument(std::size_t index) const {
    return index + 1 < argumentCount ? arguments[index + 1].stage : DialogueStage::kCommandDone;
}

// Only `value` is upper-cased, and only its ASCII letters, so "ausr" matches "AUSR". Bytes above
// 127 compare as they are.
bool SameKeyword(std::string_view value, std::string_view keyword) {
    if (value.size() != keyword.size()) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != keyword[i]) return false;
    }
    return true;
}

// The first match wins; a keyword not in the table gives null.
const KeywordInfo* FindKeyword(std::string_view keyword) {
    for (const KeywordInfo& info : kKeywords) {
        if (SameKeyword(keyword, info.keyword)) return &info;
    }
    return nullptr;
}

// A recipient "ops" with server address S becomes "ops@S". An "@" anywhere keeps the recipient
// unchanged, and an empty recipient becomes "@" followed by the address.
std::string CompleteRecipient(const std::string& recipient, const std::string& serverAddress) {
    if (recipient.find('@') != std::string::npos) return recipient;
    return recipient + "@" + serverAddress;
}

namespace {

// Seconds as a person reads them: "10", "0.3".
std::string Seconds(std::uint32_t milliseconds) {
    char text[32];
    // %g gives the shortest form: 10000 ms prints "10", 300 ms prints "0.3" and 1500 ms prints
    // "1.5".
    std::snprintf(text, sizeof text, "%g", milliseconds / 1000.0);
    return text;
}

std::string Error(const std::string& text) {
    // The prefix from line_grammar.h marks the text as an error in the line grammar.
    return std::string(kErrorPrefix) + text;
}

}  // namespace

std::string LineBytesLimitReport(std::size_t maxBytes) {
    // Each limit report names the bound's own number, so the reader sees which configured value
    // was passed.
    return Error("伺服器傳來的一行超過 " + std::to_string(maxBytes) + " 位元組的上限，中斷連線");
}

std::string ReplyBytesLimitReport(std::size_t maxBytes) {
    return Error("伺服器的回應超過 " + std::to_string(maxBytes) + " 位元組的上限，中斷連線");
}

std::string ReplyLinesLimitReport(std::size_t maxLines) {
    return Error("伺服器的回應超過 " + std::to_string(maxLines) + " 行的上限，中斷連線");
}

std::string DialogueBytesLimitReport(std::size_t maxBytes) {
    return Error("整段對話收到的資料超過 " + std::to_string(maxBytes) + " 位元組的上限，中斷連線");
}

std::string DialogueDeadlineReport(std::uint32_t timeoutMs) {
    return Error("整段對話超過 " + Seconds(timeoutMs) + " 秒的時限，中斷連線");
}

std::string ConnectDeadlineReport(std::uint32_t timeoutMs) {
    return Error("無法連線到遠端伺服器(連線超過 " + Seconds(timeoutMs) + " 秒的時限)");
}

std::string UnsendableValueReport(std::string_view valueName) {
    // valueName sits between the error prefix and the refusal, for example kAdminPasswordName or
    // an argument's reportName.
    return std::string(kErrorPrefix) + std::string(valueName) +
           "含有 Big5 無法表示的字元，無法傳送";
}

}  // namespace pelorin
