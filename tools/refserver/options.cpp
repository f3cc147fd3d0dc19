/*
 * Turns the command-line words into ServerOptions and holds the --help text. ParseOptions walks
 * the words once. For each flag it either splits --flag=VALUE or takes the next word as the value,
 * then checks the value with ParsePositive or SplitListenAddress. It stops at the first mistake
 * with a message in `error`, and a later copy of a flag overwrites an earlier one. --data is
 * required unless --help or --version was given.
 */
#include "options.h"

#include <charconv>

namespace pelorin::refserver {
namespace {

// Accepts only a plain decimal number above zero that fills the whole text: "30" gives 30, while
// "", "+30", " 30", "30s", "0", "-5" and anything beyond int (from_chars reports it out of range)
// are refused, and `value` is then left as it was.
bool ParsePositive(const std::string& text, int& value) {
    int parsed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, parsed);
    if (status != std::errc() || stop != end || parsed <= 0) return false;
    value = parsed;
    return true;
}

// "ADDR:PORT", or "[ADDR]:PORT" for an IPv6 address.
bool SplitListenAddress(const std::string& text, std::string& host, std::string& port) {
    // The last colon splits, so an IPv6 address keeps its own colons: "[::1]:2525" gives host
    // "[::1]" and port "2525", and the brackets are then stripped to "::1".
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.front() == '[') {
        // Needs a closing bracket and at least one character between the brackets: "[]:25" and
        // "[::1:25" are refused.
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    }
    int number = 0;
    // Port 0 is let through by name because ParsePositive refuses zero; "00", names such as "smtp"
    // and numbers above 65535 are refused. `host` and `port` are already written when this fails,
    // but ParseOptions then returns nothing, so they are never used.
    if (port != "0" && (!ParsePositive(port, number) || number > 65535)) return false;
    return true;
}

}  // namespace

std::optional<ServerOptions> ParseOptions(const std::vector<std::string>& arguments,
                                          std::string& error) {
    // Starts from the defaults in ServerOptions; each flag overwrites only its own field.
    ServerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string flag = arguments[i];
        std::string value;
        bool hasValue = false;
        // Both "--flag VALUE" and "--flag=VALUE".
        if (const auto equals = flag.find('=');
            flag.rfind("--", 0) == 0 && equals != std::string::npos) {
            // Only words starting with "--" are split, at the first '=': "--data=/srv/x=y" gives
            // the folder "/srv/x=y", and "--data=" gives an empty value that the --data check
            // below refuses. "-h=1" is not split and so is an unknown option.
            value = flag.substr(equals + 1);
            flag = flag.substr(0, equals);
            hasValue = true;
        }
        // Help and version take no value; one given with '=' is dropped. Parsing goes on, so a
        // later mistake still fails the whole line.
        if (flag == "--help" || flag == "-h") {
            options.showHelp = true;
            continue;
        }
        if (flag == "--version") {
            options.showVersion = true;
            continue;
        }
        const bool takesValue = flag == "--listen" || flag == "--data" ||
                                flag == "--admin-password-file" || flag == "--idle-timeout" ||
                                flag == "--login-timeout" || flag == "--max-clients";
        if (!takesValue) {
            // Quotes the word as typed, with any "=VALUE" still on it.
            error = "unknown option " + arguments[i];
            return std::nullopt;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                error = flag + " needs a value";
                return std::nullopt;
            }
            // The next word is taken whatever it looks like: "--data --help" names a folder called
            // --help and does not ask for help.
            value = arguments[++i];
        }
        if (flag == "--listen") {
            if (!SplitListenAddress(value, options.listenHost, options.listenPort)) {
                error = "--listen wants ADDR:PORT (port 0 picks a free one), not " + value;
                return std::nullopt;
            }
        } else if (flag == "--data") {
            if (value.empty()) {
                error = "--data needs a folder";
                return std::nullopt;
            }
            options.dataFolder = value;
        } else if (flag == "--admin-password-file") {
            // Not checked here: an empty value, as from "--admin-password-file=", leaves the field
            // empty, which means no file was given.
            options.adminPasswordFile = value;
        } else if (flag == "--idle-timeout") {
            if (!ParsePositive(value, options.idleTimeoutSeconds)) {
                error = "--idle-timeout wants a whole number of seconds above 0, not " + value;
                return std::nullopt;
            }
        } else if (flag == "--login-timeout") {
            if (!ParsePositive(value, options.loginTimeoutSeconds)) {
                error = "--login-timeout wants a whole number of seconds above 0, not " + value;
                return std::nullopt;
            }
        } else if (flag == "--max-clients") {
            if (!ParsePositive(value, options.maxClients)) {
                error = "--max-clients wants a whole number above 0, not " + value;
                return std::nullopt;
            }
        }
    }
    // Checked after the loop, so --data may come anywhere; --help or --version skip the check, and
    // main shows help before version when both are given.
    if (!options.showHelp && !options.showVersion && options.dataFolder.empty()) {
        error = "--data DIR is required";
        return std::nullopt;
    }
    return options;
}

std::string HelpText() {
    return R"(Usage: pelorin-refserver --data DIR [options]

A reference administration server for the Pelorin console: it keeps an admin
password and mail accounts in DIR and answers the console's administration
dialogue over TCP.

Options:
  --listen ADDR:PORT         address to listen on (default 127.0.0.1:25). Any
                             address works, e.g. 127.0.0.25:25; port 0 picks a
                             free port, which the log names. [ADDR]:PORT for IPv6.
  --data DIR                 data folder (required); created with mode 0700 when
                             missing. Refused (exit 1) when it is a symbolic link,
                             belongs to another user or can be written by group
                             or others. Holds refserver.db (admin password and
                             accounts, hashed), refserver.log (and .log.1) and
                             outbox/ (mailed logs as .eml files).
  --admin-password-file FILE the admin password: the file's content, less one
                             trailing LF or CR LF. Read only when DIR has no data
                             yet; a new data folder without it is refused (exit 2).
  --idle-timeout SECONDS     close a connection that sends no complete line for
                             this long (default 60).
  --login-timeout SECONDS    close a connection that has not given the admin
                             password this long after connecting, whatever it
                             sends (default 30).
  --max-clients N            connections held at once (default 512). A newcomer
                             always gets a place unless all are held by
                             connections that have logged in (then 421): when
                             all are taken, or its address already holds 128
                             not logged in, it takes the place of the longest
                             waiter of its own address, or of the address that
                             holds most.
  --help                     this text.
  --version                  the program's version.

Exit status: 0 after SIGTERM or SIGINT, 1 on a failure while running (port in
use, damaged data, a refused data folder), 2 on a wrong command line or a
missing admin password.

The dialogue (lines end in CR LF; values travel as base64 of code page 950):
  on connect                 220 pelorin-refserver ready
  HELO name / EHLO name      250 Hello
  NOOP, RSET                 250 OK
  QUIT                       221 Bye, then the server closes the connection
  ADMN                       334 Admin password      (503 Send HELO first)
  password line              334 Command             (535 Wrong admin password;
                             the third on one connection also closes it).
                             Checked at most 4 a second, first tries first;
                             after 3 recent failures from an address its
                             checks wait 125 to 250 ms, retries on one
                             connection 1 s more per earlier failure.
  keyword line (any case)    NONE  250 Admin password accepted
                             APWD  334 New admin password, then
                                   250 Admin password changed
                             AUSR  334 Account name, 334 Account password, then
                                   250 Account NAME added (550 Account already exists)
                             EUSR  334 Account name, 334 Account password, then
                                   250 Password of account NAME changed
                                   (550 No such account)
                             DUSR  334 Account name, then
                                   250 Account NAME deleted (550 No such account)
                             QUSR  250-NAME (one line an account), then
                                   250 N accounts
                             VLOG  334 Recipient address, then
                                   250 Log mailed to ADDRESS, the log written
                                   to DIR/outbox (553 Invalid recipient address)
                             RSTA  250 Restarting; once that connection has
                                   ended (at most 2 s later) every connection
                                   is closed, the data reloaded and the
                                   listener opened again
                             other 502 Unknown command keyword
  refused values             553 Invalid account name (empty, a control byte,
                                 or over 64 bytes)
                             554 Password refused: empty or holds a NUL byte
                             451 Local error: the change could not be saved
                                 (nothing was changed)
                             451 Local error: the change was made but the disk
                                 did not confirm it (in effect now; a crash
                                 may lose it)
  bad input                  500 Unknown command
                             501 Invalid base64 line
                             500 Line too long (over 4096 bytes; then closed)
                             421 Idle time-out, closing connection
                             421 Login time-out, closing connection
                             421 Too many connections, try again later
                             421 Too many connections, closing the oldest one
                                 not logged in (to the one that gave way)
                             421 Server restarting / 421 Server shutting down
)";
}

}  // namespace pelorin::refserver
