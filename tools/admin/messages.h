#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin::admin {

// The languages of the program's own texts. Server text and the console's pane texts are
// shown as they are in either.
enum class Language { kEnglish, kTraditionalChinese };

// Every text of the program's own, one entry per language table (messages_en.cpp,
// messages_zh_tw.cpp). "{1}", "{2}", ... stand for the arguments.
enum class Text {
    // {1}: the session's last report of a completed dialogue, quoted from the vocabulary.
    kUsage,
    kTryHelp,
    kSocketsUnavailable,
    // Command-line errors.
    kNoCommand,
    kUnknownCommand,
    kTakesNoArgument,
    kNeedsOneArgument,
    kArgumentEmpty,
    kUnknownOption,
    kTakesNoValue,
    kNeedsValue,
    kNeedsNonEmptyValue,
    kServerNeedsHost,
    kPortRange,
    kTimeoutRange,
    kIntervalRange,
    kThresholdSyntax,
    kThresholdsInconsistent,
    kMetricsNeedsPath,
    kFormatChoice,
    kFormatOnlyForList,
    kFormatNotWithJson,
    kLanguageChoice,
    kPasswordOnCommandLine,
    kSecondSecretSource,
    kNoServer,
    kHostUnclosedBracket,
    kHostBracketsNotIpv6,
    kHostIpv6ButIpv4Only,
    kHostIpv4ButIpv6Only,
    // Values and passwords.
    kLabelAccount,
    kLabelRecipient,
    kLabelAdminPassword,
    kLabelNewAdminPassword,
    kLabelAccountPassword,
    kValueHasNul,
    kValueNotCp950,
    kPrompt,
    kRetypePrompt,
    kEntriesDiffer,
    kEntriesDidNotMatch,
    kNoTerminalForSecret,
    kSecretNotConfirmed,
    kSecretFileUnreadable,
    kSecretFileNotRegular,
    kSecretFileTooLarge,
    kSecretVariableUnset,
    kSecretEmpty,
    // Monitoring.
    kProbeGreeting,
    kProbeFailure,
    kServerNotReached,
    kNoCompleteAnswer,
    kInterrupted,
    kMetricsUnwritable,
    kMetricsNotRegular,
    // watch of several servers and its server list file.
    kSeveralServersOnlyWatch,
    kServersFileOnlyWatch,
    kServersFileAndHost,
    kServersFileNeedsPath,
    kServerGivenTwice,
    kTooManyServers,
    kServersFileUnreadable,
    kServersFileNoneWatched,
    kServersFileLine,
    kServersFileWhole,
    kListTooLarge,
    kListNotUtf8,
    kListBadHeader,
    kListFieldCount,
    kListBadPort,
    kListBadInterval,
    kListBadMonitoring,
    kListUnclosedQuote,
    kListEmptyName,
    kListNameTooLong,
    kListNameHasControl,
    kListDuplicateName,
    kListEmptyAddress,
    kListAddressTooLong,
    kListAddressHasBlank,
    kListTooMany,
    kWatchThreadsUnavailable,
    kWatchDescriptorLimit,
    kLimitLineBytes,
    kLimitReplyBytes,
    kLimitReplyLines,
    kLimitDialogueBytes,
    kLimitDialogueTime,
    // Why a run failed.
    kReasonAt,
    kConnectFailed,
    kConnectRefused,
    kNetworkUnreachable,
    kNameNotFound,
    kConnectTimedOut,
    kNameLookupTimedOut,
    kNoReplyInTime,
    kServerReplied,
    kServerClosed,
    kRunCompleted,
    // Runs from an account file.
    kRateRange,
    kMinLengthRange,
    kRequireChoice,
    kBulkOptionOnlyForFiles,
    kAccountFileUnreadable,
    kAccountFileTooLarge,
    kFileNotUtf8,
    kFileBadHeader,
    kFileUnclosedQuote,
    kFileWrongFieldCount,
    kFileFieldTooLong,
    kFileTooManyRows,
    kFileNoRows,
    kRowLine,
    kRefuseEmptyAccount,
    kRefuseAccountNotCp950,
    kRefusePasswordNotCp950,
    kRefuseEmptyPassword,
    kRefuseDuplicate,
    kRefuseAlreadyPresent,
    kRefuseMissing,
    kRefusePolicy,
    kRefuseNotGenerated,
    kRuleTooShort,
    kRuleNoLower,
    kRuleNoUpper,
    kRuleNoDigit,
    kRuleNoSymbol,
    kRuleHoldsName,
    kRowsRefusedNothingSent,
    kResultFileUnreadable,
    kResultFileNotResult,
    kResultFileForeign,
    kResultFileUnwritable,
    kGeneratedFileExists,
    kGeneratedFileUnusable,
    kResultFileInUse,
    kResultFileChanged,
    kGeneratedFileInUse,
    kGeneratedFileNotPrivate,
    kPrivacyOpenMode,
    kPrivacyGrantedToOthers,
    kPrivacyOtherOwner,
    kPrivacyLink,
    kPrivacyNotRegular,
    kGeneratedPasswordUnwritten,
    kListFailed,
    kOutcomeAdded,
    kOutcomePasswordSet,
    kOutcomeRefused,
    kOutcomeSkipped,
    kOutcomeDoneBefore,
    kOutcomeRefusedBefore,
    kOutcomeLandedBefore,
    kOutcomeNotSent,
    kOutcomeUncertain,
    kResendingChange,
    kBulkStopped,
    kBulkStoppedNoResult,
    kCount
};

inline constexpr std::size_t kTextCount = static_cast<std::size_t>(Text::kCount);

struct TextEntry {
    Text id;
    std::string_view text;
};

// The tables, in the order of Text.
const TextEntry* EnglishTexts();
const TextEntry* TraditionalChineseTexts();

// A text to be shown later, when the language is known.
struct Message {
    Text id = Text::kCount;
    std::vector<std::string> arguments;
    bool Empty() const { return id == Text::kCount; }
};

// The texts of one language.
class Messages {
public:
    explicit Messages(Language language) : language(language) {}

    std::string operator()(Text id, std::initializer_list<std::string_view> arguments = {}) const;
    std::string operator()(const Message& message) const;

private:
    std::string Fill(Text id, const std::vector<std::string_view>& arguments) const;

    Language language;
};

// The language a locale name asks for, as gettext reads it: Traditional Chinese for zh_TW and
// zh_HK (with or without codeset and modifier), English for everything else.
Language LanguageOfLocale(std::string_view locale);
// Linux: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides.
Language LanguageOfEnvironment(
    const std::optional<std::string>& lcAll, const std::optional<std::string>& lcMessages,
    const std::optional<std::string>& lang);
// Windows: the user's UI language as a LANGID (Chinese Traditional, Chinese Hong Kong).
Language LanguageOfWindowsUi(unsigned short languageId);
// The value of --lang: zh-TW (or zh_TW) and en, in any case; nullopt for anything else.
std::optional<Language> LanguageOfOption(std::string_view value);

}  // namespace pelorin::admin
