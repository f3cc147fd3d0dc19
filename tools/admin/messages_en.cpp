// The program's own texts in English.
#include "messages.h"

namespace pelorin::admin {

namespace {

// The English table that Messages::Fill indexes by the numeric value of a Text, so its entries
// must stay in the exact order of the enum. The id fields are not used in the lookup. Every
// occurrence of a placeholder is filled: kPasswordOnCommandLine with "--password" reads "... use
// --password-file or --password-env". The usage text is a raw string literal, so its line breaks
// and quotes are printed exactly as written. Its one "{1}", in the exit status section, is filled
// by the caller.
constexpr TextEntry kTexts[] = {
    {Text::kUsage, R"(Usage: pelorin-admin [OPTIONS] COMMAND [ARGUMENT]

Administers a Tarvose mail server over its administration dialogue on TCP, from scripts,
cron jobs and monitoring systems.

Commands:
  login               check the admin password (NONE)
  passwd              change the admin password (APWD); asks for the new one
  add ACCOUNT         add a mail account (AUSR); asks for its password
  edit ACCOUNT        set a mail account's password (EUSR); asks for it
  delete ACCOUNT      delete a mail account (DUSR)
  list                list the mail accounts (QUSR)
  send-log RECIPIENT  mail the server's system log (VLOG); a RECIPIENT without "@"
                      gets "@" and the server appended
  restart             restart the mail server (RSTA)
  probe               one liveness check (TEST) with a monitoring-plugin status line
  watch               probe every --interval seconds until Ctrl+C; several -H or
                      --servers FILE watch many servers at once, each on its own
                      interval
  import FILE         add every account of FILE (one AUSR a row)
  reset-passwords FILE
                      give every account of FILE its new password (one EUSR a row)

Connection:
  -s, -H, --server HOST   the mail server (required unless PELORIN_SERVER is set);
                          watch takes it several times, up to 1000
  --servers FILE          watch: the servers of the console's exported server list
                          (CSV: name,address,port,interval,monitoring) that have
                          monitoring on, each on its own interval unless -i is given
  -p, --port N            TCP port, 1-65535 (default 25)
  -4, --ipv4              connect over IPv4 only
  -6, --ipv6              connect over IPv6 only (default: IPv4, or IPv6 when that is
                          all the server has)
  -t, --timeout SECONDS[:STATE]
                          the overall limit of one run, connect to farewell (probe and
                          watch: default 10); probe's state when it passes: STATE (ok,
                          warning, critical, unknown; default critical). Each reply
                          line keeps the session's own 10-second deadline.

Passwords (never on the command line; without a source each is asked for on the
terminal without echo, new passwords twice):
  --password-file FILE            admin password from FILE
  --password-env VAR              admin password from the environment variable VAR
  --new-password-file FILE        passwd: the new admin password from FILE
  --new-password-env VAR          passwd: the new admin password from VAR
  --account-password-file FILE    add, edit: the account password from FILE
  --account-password-env VAR      add, edit: the account password from VAR
  A file's content is used whole, except one trailing newline (LF or CR LF).

Output:
  -q, --quiet             print only error and warning lines, which go to standard
                          error: a completed run prints nothing (watch: only probes
                          that are not OK; probe always prints its status line)
  --json                  one JSON object a line: {"time":..,"kind":..,"text":..}
                          (time in UTC, ISO 8601; kind sent, reply (with "code"),
                          local, error, warning, and last result with "exit",
                          "code", list's "accounts", probe's "state"), all of them
                          on standard output, errors included; every usage error
                          as a result with "usage":true
  --format names|csv|json
                          list: only the accounts on standard output, one name a
                          line (names) or CSV with the header "account" (csv);
                          json is --json
  --lang zh-TW|en         the language of the program's own texts (default: the
                          locale; LC_ALL, LC_MESSAGES, LANG; the UI language on Windows)
  Lines are those of the console's message pane: "[HH:MM:SS] " and the text, secrets
  masked. Sent, received and local lines go to standard output; error and warning
  lines, the reason a run failed and the program's own messages go to standard error.
  Each stream is coloured by kind when it is a terminal and NO_COLOR is unset.

Monitoring (probe, watch):
  -w, --warning RANGE     round trip in seconds that is WARNING (default 1)
  -c, --critical RANGE    round trip in seconds that is CRITICAL (default 5)
                          RANGE as the monitoring plugins write it: 10 (above 10),
                          10: (below 10), ~:10 (above 10), 10:20 (outside),
                          @10:20 (inside); every critical value must also be a warning.
                          Given alone, -c keeps warning 1 where that fits, else warns
                          from the critical range; -w alone keeps critical 5 where that
                          fits, else nothing is critical
  -i, --interval SECONDS  watch: time from one probe's start to the next, 1-86400
                          (default 120)
  --metrics-file PATH     watch: write the metrics of each probe to PATH in the
                          Prometheus text format, replaced whole (for node_exporter's
                          textfile collector)
  probe prints one line such as
    SMTP OK - 220 greeting, 0.012 s | time=0.012345s;1;5;0 connect=0.000210s;;;0 ...
  watch prints one line per probe (with several servers, "NAME: " before it), rings the
  terminal bell (only on a terminal) when a server cannot be reached, and ends with exit
  status 0 on Ctrl+C.

Accounts from a file (import, reset-passwords):
  FILE is UTF-8 CSV (a byte order mark allowed) with the header "account,password"
  and one account a row; an empty password cell has a password generated. The file
  is checked whole first (names, code page 950, duplicates, the server's list from
  one QUSR, the policy); every refused row is listed with its line number and
  nothing is sent unless --skip-refused. Then one command a row, each row's outcome
  on standard output (line, account, outcome; never a password).
  --skip-refused          send the rows that pass and skip the refused ones (exit 1)
  --result FILE           append each row's outcome to FILE (CSV: row, account,
                          outcome, server_line; never a password), written as it
                          happens; the same command with the same FILE resumes a run
                          cut short and sends no row that is done, refused or, for
                          import, already on the server's list
  --generated-passwords FILE
                          generate the empty password cells and write account and
                          password to FILE (CSV as the input, so reset-passwords can
                          read it), created new and readable by you alone; an
                          existing FILE is only added to by a resumed run
  --rate N                commands per second, 1-1000 (default 10)
  --min-length N          password policy: at least N characters (1-64)
  --require lower,upper,digit,symbol
                          password policy: the classes each password must hold
  --no-name-in-password   password policy: the account name may not appear in it
                          (the policy is off unless one of these is given; generated
                          passwords follow it and have at least 16 characters)

Other:
  -h, --help              this text
  -V, --version           the program's version

Exit status:
  0   the dialogue completed ("{1}")
  1   the server answered otherwise (refused password, refused command); import
      and reset-passwords: a row refused by the checks or the server, or skipped
  2   the server could not be reached
  64  wrong usage (unknown option or command, missing argument, unusable password)
  130 interrupted by Ctrl+C
  probe: 0 OK, 1 WARNING, 2 CRITICAL (also when the server cannot be reached),
         3 UNKNOWN (wrong usage, interrupted)

Environment:
  PELORIN_SERVER   the server when --server is not given
  NO_COLOR         when set and not empty, no colours
  LC_ALL, LC_MESSAGES, LANG   zh_TW or zh_HK: texts in Traditional Chinese
)"},
    {Text::kTryHelp, "Try 'pelorin-admin --help' for more information."},
    {Text::kSocketsUnavailable, "the sockets library cannot be started"},
    {Text::kNoCommand, "no command given"},
    {Text::kUnknownCommand, "unknown command {1}"},
    {Text::kTakesNoArgument, "{1} takes no argument"},
    {Text::kNeedsOneArgument, "{1} needs exactly one argument, {2}"},
    {Text::kArgumentEmpty, "{1} is empty"},
    {Text::kUnknownOption, "unknown option {1}"},
    {Text::kTakesNoValue, "{1} takes no value"},
    {Text::kNeedsValue, "{1} needs a value"},
    {Text::kNeedsNonEmptyValue, "{1} needs a non-empty value"},
    {Text::kServerNeedsHost, "--server needs a host name or address"},
    {Text::kPortRange, "--port must be a number from 1 to 65535"},
    {Text::kTimeoutRange,
     "--timeout must be SECONDS or SECONDS:STATE, seconds from 0.001 to 86400 and STATE one of "
     "ok, warning, critical, unknown"},
    {Text::kIntervalRange, "--interval must be a whole number of seconds from 1 to 86400"},
    {Text::kThresholdSyntax,
     "{1} must be a number of seconds or a range such as 10:, ~:10, 10:20 or @10:20 (start not "
     "above end)"},
    {Text::kThresholdsInconsistent,
     "the thresholds -w {1} and -c {2} do not fit together: a round trip that is critical must "
     "also be a warning"},
    {Text::kMetricsNeedsPath, "--metrics-file needs a path"},
    {Text::kFormatChoice, "--format must be names, csv or json"},
    {Text::kFormatOnlyForList, "--format {1} applies to list only, not to {2}"},
    {Text::kFormatNotWithJson, "--format {1} and --json ask for different output; give one"},
    {Text::kLanguageChoice, "--lang must be zh-TW or en"},
    {Text::kPasswordOnCommandLine,
     "{1} is not accepted: a password on the command line can be read by other users; use "
     "{1}-file or {1}-env"},
    {Text::kSecondSecretSource, "{1}: this password already has a source"},
    {Text::kNoServer, "no server: give --server HOST or set PELORIN_SERVER"},
    {Text::kHostUnclosedBracket, "{1}: an address in brackets must end with \"]\""},
    {Text::kHostBracketsNotIpv6, "{1}: only an IPv6 address goes in brackets"},
    {Text::kHostIpv6ButIpv4Only, "-4 was given but {1} is an IPv6 address"},
    {Text::kHostIpv4ButIpv6Only, "-6 was given but {1} is an IPv4 address"},
    {Text::kLabelAccount, "account"},
    {Text::kLabelRecipient, "recipient"},
    {Text::kLabelAdminPassword, "admin password"},
    {Text::kLabelNewAdminPassword, "new admin password"},
    {Text::kLabelAccountPassword, "account password"},
    {Text::kValueHasNul, "the {1} contains a NUL byte"},
    {Text::kValueNotCp950,
     "the {1} is not valid UTF-8 or has characters outside code page 950 (Big5)"},
    {Text::kPrompt, "{1}: "},
    {Text::kRetypePrompt, "Retype {1}: "},
    {Text::kEntriesDiffer, "The two entries of the {1} do not match; try again."},
    {Text::kEntriesDidNotMatch, "the two entries of the {1} did not match"},
    {Text::kNoTerminalForSecret,
     "the {1} is needed and there is no terminal to ask for it (use a file or a variable)"},
    {Text::kSecretNotConfirmed, "the {1} was not confirmed"},
    {Text::kSecretFileUnreadable, "cannot read the {1} file {2}"},
    {Text::kSecretFileNotRegular, "the {1} file {2} is not a regular file"},
    {Text::kSecretFileTooLarge, "the {1} file {2} is larger than {3} bytes"},
    {Text::kSecretVariableUnset, "the variable {1} for the {2} is not set"},
    {Text::kSecretEmpty, "the {1} is empty"},
    {Text::kProbeGreeting, "220 greeting, {1} s"},
    {Text::kProbeFailure, "{1}, {2} s"},
    {Text::kServerNotReached, "server not reached"},
    {Text::kNoCompleteAnswer, "no complete answer"},
    {Text::kInterrupted, "interrupted"},
    {Text::kMetricsUnwritable, "cannot write the metrics file {1}: {2}"},
    {Text::kMetricsNotRegular, "not a regular file"},
    {Text::kSeveralServersOnlyWatch, "only watch takes several servers; {1} takes one"},
    {Text::kServersFileOnlyWatch, "--servers is for watch only"},
    {Text::kServersFileAndHost, "--servers and --server/-H cannot be given together"},
    {Text::kServersFileNeedsPath, "--servers needs a path"},
    {Text::kServerGivenTwice, "the server {1} is given twice"},
    {Text::kTooManyServers, "watch takes at most {1} servers at once ({2} given)"},
    {Text::kServersFileUnreadable, "cannot read the server list {1}"},
    {Text::kServersFileNoneWatched, "the server list {1} has no server with monitoring on"},
    {Text::kServersFileLine, "the server list {1}, line {2}: {3}"},
    {Text::kServersFileWhole, "the server list {1}: {2}"},
    {Text::kListTooLarge, "the file is larger than {1} bytes"},
    {Text::kListNotUtf8, "not UTF-8 text"},
    {Text::kListBadHeader, "the first line must be name,address,port,interval,monitoring"},
    {Text::kListFieldCount, "a server needs 5 fields"},
    {Text::kListBadPort, "the port must be a whole number from 1 to 65535"},
    {Text::kListBadInterval, "the interval must be a whole number of seconds up to 86400"},
    {Text::kListBadMonitoring, "monitoring must be on or off"},
    {Text::kListUnclosedQuote, "a quoted field is not closed"},
    {Text::kListEmptyName, "the name is empty"},
    {Text::kListNameTooLong, "the name is longer than {1} bytes"},
    {Text::kListNameHasControl, "the name has a control character or is not UTF-8"},
    {Text::kListDuplicateName, "the name is already used by an earlier server"},
    {Text::kListEmptyAddress, "the address is empty"},
    {Text::kListAddressTooLong, "the address is longer than {1} bytes"},
    {Text::kListAddressHasBlank, "the address has a blank or a control character"},
    {Text::kListTooMany, "more than {1} servers"},
    {Text::kWatchThreadsUnavailable, "cannot start a thread for each of the {1} servers"},
    {Text::kWatchDescriptorLimit,
     "the limit of open files ({1}) is below the {2} that watching {3} servers needs: probes "
     "may fail for want of a socket"},
    {Text::kLimitLineBytes, "a line from the server exceeded the bound of {1} bytes"},
    {Text::kLimitReplyBytes, "the server's reply exceeded the bound of {1} bytes"},
    {Text::kLimitReplyLines, "the server's reply exceeded the bound of {1} lines"},
    {Text::kLimitDialogueBytes, "the dialogue received more than its bound of {1} bytes"},
    {Text::kLimitDialogueTime, "the dialogue exceeded its time bound of {1} s"},
    {Text::kReasonAt, "{1} ({2})"},
    {Text::kConnectFailed, "cannot connect"},
    {Text::kConnectRefused, "connection refused"},
    {Text::kNetworkUnreachable, "no route to the server (unreachable)"},
    {Text::kNameNotFound, "name not found"},
    {Text::kConnectTimedOut, "connect timed out after {1} s"},
    {Text::kNameLookupTimedOut, "name resolution timed out after {1} s"},
    {Text::kNoReplyInTime, "no reply within {1} s"},
    {Text::kServerReplied, "the server replied: {1}"},
    {Text::kServerClosed, "the server closed the connection"},
    {Text::kRunCompleted, "the dialogue completed"},
    {Text::kRateRange, "--rate must be a whole number of commands per second from 1 to {1}"},
    {Text::kMinLengthRange, "--min-length must be a whole number from {1} to {2}"},
    {Text::kRequireChoice, "--require takes a comma-separated list of lower, upper, digit and symbol"},
    {Text::kBulkOptionOnlyForFiles, "{1} applies to import and reset-passwords only, not to {2}"},
    {Text::kAccountFileUnreadable, "cannot read the account file {1}: {2}"},
    {Text::kAccountFileTooLarge, "the account file {1} is larger than its bound of {2} bytes"},
    {Text::kFileNotUtf8, "line {1}: not UTF-8 text"},
    {Text::kFileBadHeader, "line {1}: the first line must be the header \"account,password\""},
    {Text::kFileUnclosedQuote, "line {1}: a quoted field is never closed"},
    {Text::kFileWrongFieldCount, "line {1}: a row needs exactly two fields, account and password"},
    {Text::kFileFieldTooLong, "line {1}: a field is longer than its bound of {2} bytes"},
    {Text::kFileTooManyRows, "line {1}: more rows than the bound of {2} for one file"},
    {Text::kFileNoRows, "the account file {1} has no rows"},
    {Text::kRowLine, "line {1} ({2}): {3}"},
    {Text::kRefuseEmptyAccount, "the account name is empty"},
    {Text::kRefuseAccountNotCp950, "the account name has characters outside code page 950 (Big5)"},
    {Text::kRefusePasswordNotCp950, "the password has characters outside code page 950 (Big5)"},
    {Text::kRefuseEmptyPassword, "the password is empty (give --generated-passwords FILE to have passwords generated)"},
    {Text::kRefuseDuplicate, "the same account as line {1}"},
    {Text::kRefuseAlreadyPresent, "the server already has this account"},
    {Text::kRefuseMissing, "the server has no such account"},
    {Text::kRefusePolicy, "the password does not meet the password policy: {1}"},
    {Text::kRefuseNotGenerated, "no password could be generated that leaves out the account name"},
    {Text::kRuleTooShort, "shorter than {1} characters"},
    {Text::kRuleNoLower, "no lower-case letter"},
    {Text::kRuleNoUpper, "no capital letter"},
    {Text::kRuleNoDigit, "no digit"},
    {Text::kRuleNoSymbol, "no symbol"},
    {Text::kRuleHoldsName, "it holds the account name"},
    {Text::kRowsRefusedNothingSent, "{1} of {2} rows refused; nothing was sent (--skip-refused sends the other rows)"},
    {Text::kResultFileUnreadable, "cannot read the result file {1}: {2}"},
    {Text::kResultFileNotResult, "{1} is not a result file: its first line is not \"row,account,outcome,server_line\""},
    {Text::kResultFileForeign, "the result file {1} belongs to another account file or command (its row at line {2} does not match); give another --result"},
    {Text::kResultFileUnwritable, "cannot write the result file {1}: {2}"},
    {Text::kGeneratedFileExists, "{1} already exists: generated passwords never go over an existing file (only a run resumed with the same --result adds to it)"},
    {Text::kGeneratedFileUnusable, "cannot use the generated-passwords file {1}: {2}"},
    {Text::kResultFileInUse, "the result file {1} is in use by another run; nothing was sent (let that run end, or give another --result)"},
    {Text::kResultFileChanged, "the result file {1} was written by another run after this one read it; nothing was sent (the same command again resumes from it)"},
    {Text::kGeneratedFileInUse, "the generated-passwords file {1} is in use by another run; nothing was sent"},
    {Text::kGeneratedFileNotPrivate, "the generated-passwords file {1} is not private to you: {2}; nothing was sent (make it private, or give another --generated-passwords with another --result)"},
    {Text::kPrivacyOpenMode, "others may read or write it (mode {1}; chmod 600 makes it private)"},
    {Text::kPrivacyGrantedToOthers, "its access list lets {1} at it"},
    {Text::kPrivacyOtherOwner, "another user owns it"},
    {Text::kPrivacyLink, "it is a link (a symbolic link or reparse point), not the file itself"},
    {Text::kPrivacyNotRegular, "it is not a regular file"},
    {Text::kGeneratedPasswordUnwritten, "the password generated for this account could not be written to {1}: {2}; the row was not sent, so the account is unchanged"},
    {Text::kListFailed, "the list of accounts could not be had: {1}"},
    {Text::kOutcomeAdded, "added"},
    {Text::kOutcomePasswordSet, "password changed"},
    {Text::kOutcomeRefused, "refused by the server: {1}"},
    {Text::kOutcomeSkipped, "skipped: {1}"},
    {Text::kOutcomeDoneBefore, "done in an earlier run"},
    {Text::kOutcomeRefusedBefore, "refused in an earlier run; not sent again"},
    {Text::kOutcomeLandedBefore, "added in an earlier run that was cut off (the server lists it)"},
    {Text::kOutcomeNotSent, "not sent: {1}"},
    {Text::kOutcomeUncertain, "unknown, the connection ended after the command went out: {1}"},
    {Text::kResendingChange, "the earlier run was cut off after this change went out; it is sent again, as the same password set twice is one change"},
    {Text::kBulkStopped, "the run stopped: {1}; the same command with the same --result resumes it"},
    {Text::kBulkStoppedNoResult, "the run stopped: {1}; without --result it cannot be resumed, so check the list before running it again"},
};
// Fails the build when an entry is missing or extra, but it checks only the count, not the order.
// A text moved to another position still compiles and then shows under the wrong id.
static_assert(std::size(kTexts) == kTextCount, "one English text for each Text");

}  // namespace

// Returns a pointer to the first of kTextCount entries of a static array, so it stays valid for
// the whole program. No bound travels with the pointer, so callers must index with a Text below
// kCount.
const TextEntry* EnglishTexts() {
    return kTexts;
}

}  // namespace pelorin::admin
