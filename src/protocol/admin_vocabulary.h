#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelorin {

// The one source of the administration protocol's words: the command keywords, what each
// carries after it, the dialogue's stages, and every text a session reports. The session, the
// console's commands and pelorin-admin all take them from here.

// The keywords as the client sends them; the server compares them without regard to case.
inline constexpr std::string_view kLoginKeyword = "NONE";
inline constexpr std::string_view kChangeAdminPasswordKeyword = "APWD";
inline constexpr std::string_view kAddAccountKeyword = "AUSR";
inline constexpr std::string_view kEditAccountKeyword = "EUSR";
inline constexpr std::string_view kDeleteAccountKeyword = "DUSR";
inline constexpr std::string_view kListAccountsKeyword = "QUSR";
inline constexpr std::string_view kSendLogKeyword = "VLOG";
inline constexpr std::string_view kRestartKeyword = "RSTA";
inline constexpr std::string_view kProbeKeyword = "TEST";

// The stages of the dialogue, each awaiting one reply; the numbers are the ones the
// protocol's documentation uses for them.
enum class DialogueStage : int {
    kGreeting = 0,
    kAfterHelo = 1,
    kAfterAdmn = 2,
    kApwdArgument = 6,
    kAusrAccount = 7,
    kAusrPassword = 8,
    kEusrAccount = 9,
    kEusrPassword = 10,
    kDusrAccount = 11,
    kCommandDone = 13,
    kAfterQuit = 14,
    kAfterPassword = 15,
    kVlogRecipient = 16,
};

// What one line after the keyword carries.
enum class ArgumentRole { kNewAdminPassword, kAccount, kAccountPassword, kRecipient };

struct ArgumentInfo {
    ArgumentRole role;
    // The stage that awaits the server's 334 before this line is sent.
    DialogueStage stage;
    // Secret lines are shown masked, never as their base64 text.
    bool secret;
    // How a value that cannot be sent is named in the refusal.
    std::string_view reportName;
};

struct KeywordInfo {
    std::string_view keyword;
    // The probe greets and leaves: no ADMN, no password.
    bool probe;
    std::size_t argumentCount;
    std::array<ArgumentInfo, 2> arguments;

    // The stage after the keyword line.
    DialogueStage StageAfterKeyword() const;
    // The argument sent in the stage; null when none is.
    const ArgumentInfo* ArgumentIn(DialogueStage stage) const;
    // The stage after the argument at index.
    DialogueStage StageAfterArgument(std::size_t index) const;
};

// The keyword's entry, compared without regard to case; null for an unknown keyword, which
// a session sends all the same and then stays in DialogueStage::kAfterPassword.
const KeywordInfo* FindKeyword(std::string_view keyword);

bool SameKeyword(std::string_view value, std::string_view keyword);

// A send-log recipient without "@" is completed with "@" and the server's address.
std::string CompleteRecipient(const std::string& recipient, const std::string& serverAddress);

// The texts a session reports, by the line grammar of protocol/line_grammar.h.
inline constexpr std::string_view kCannotCreateSocketReport = "ERR-無法建立通訊端";
inline constexpr std::string_view kCannotConnectReport = "ERR-無法連線到遠端伺服器";
inline constexpr std::string_view kCannotSendReport = "ERR-無法傳遞回應，中斷連線";
inline constexpr std::string_view kGreetingRefusedReport =
    "ERR-無效的回應(伺服器名稱無法解析),期望的回應為220";
inline constexpr std::string_view kHeloRefusedReport =
    "ERR-無效的回應(無法與伺服器建立連線),期望的回應為220";
inline constexpr std::string_view kAccountRefusedReport =
    "ERR-無效的回應(帳號錯誤),期望的回應為334";
inline constexpr std::string_view kCommandNotDoneReport = "WARN無效的回應,期望的回應為250";
inline constexpr std::string_view kFarewellMissingReport = "WARN無效的回應！";
inline constexpr std::string_view kDoneReport = "完成！";
inline constexpr std::string_view kConnectedReport = "連線到 SMTP 伺服器...";
inline constexpr std::string_view kDisconnectedReport = "中斷連線！";
// Lines that carry a password are shown as this instead of their base64 text, which is no
// disguise at all.
inline constexpr std::string_view kMaskedLine = "********";
// The name of the admin password and of the keyword in a refusal.
inline constexpr std::string_view kAdminPasswordName = "管理者密碼";
inline constexpr std::string_view kKeywordName = "指令";

// The refusal of a value that code page 950 cannot carry, named as above.
std::string UnsendableValueReport(std::string_view valueName);

// The bounds of session_limits.h, each named in the one report its hit gives.
std::string LineBytesLimitReport(std::size_t maxBytes);
std::string ReplyBytesLimitReport(std::size_t maxBytes);
std::string ReplyLinesLimitReport(std::size_t maxLines);
std::string DialogueBytesLimitReport(std::size_t maxBytes);
std::string DialogueDeadlineReport(std::uint32_t timeoutMs);
std::string ConnectDeadlineReport(std::uint32_t timeoutMs);
// Ends a received line that was cut at its size.
inline constexpr std::string_view kCutLineMark = "…(已截斷)";

// What a sink writes for the session's two notifications, as replies.
inline constexpr std::string_view kSinkConnectedText = "連線到 SMTP 伺服器";
inline constexpr std::string_view kSinkDisconnectedText = "中斷與 SMTP 伺服器連線";

}  // namespace pelorin
