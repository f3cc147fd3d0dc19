/*
 * Produces the program's help text as a single string, built on the first call and kept for the
 * rest of the run.
 */
#include "usage_text.h"

#include <string>

#include "protocol/admin_vocabulary.h"

namespace pelorin::admin {

// The function-local static is initialised once, thread-safely under C++11 rules, and the returned
// view points into it for the whole run, so callers may keep the view. The raw literal holds
// quotes, braces and backslashes as written and ends only at a closing parenthesis followed by a
// quote. That is how it is broken open to insert kDoneReport and then resumed by a second raw
// literal. The text starts right after the opening delimiter, so it has no leading blank line, and
// it ends with a newline. The columns are aligned with spaces by hand, so any edit must keep that
// spacing itself.
std::string_view UsageText() {
    // The session's last report is quoted from the vocabulary, so the two cannot drift apart.
    static const std::string text = R"(Usage: pelorin-admin [OPTIONS] COMMAND [ARGUMENT]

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
  watch               probe every --interval seconds until Ctrl+C

Connection:
  -s, --server HOST       the mail server (required unless PELORIN_SERVER is set)
  -p, --port N            TCP port, 1-65535 (default 25)
  -t, --timeout SECONDS   deadline for each reply line (default 10)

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
  -q, --quiet             print only error and warning lines (watch: only probes
                          that are not OK; probe always prints its status line)
  --json                  one JSON object a line: {"time":..,"kind":..,"text":..}
                          (time in UTC, ISO 8601; kind Reply, Error, AltReply,
                          Warning, Plain, or Probe with "state" and "seconds")
  Lines are those of the console's message pane: "[HH:MM:SS] " and the text, secrets
  masked, coloured by kind when standard output is a terminal and NO_COLOR is unset.

Monitoring (probe, watch):
  -w, --warning SECONDS   round trip above which the state is WARNING (default 1)
  -c, --critical SECONDS  round trip above which the state is CRITICAL (default 5)
  -i, --interval SECONDS  watch: pause between probes, 1-86400 (default 120)
  probe prints one line such as
    SMTP OK - 220 greeting, 0.012 s | time=0.012s;1.000;5.000;0
  watch prints one line per probe, rings the terminal bell when the server cannot be
  reached, and ends with exit status 0 on Ctrl+C.

Other:
  -h, --help              this text
  -V, --version           the program's version

Exit status:
  0   the dialogue completed (")" + std::string(kDoneReport) +
                                    R"(")
  1   the server answered otherwise (refused password, refused command)
  2   the server could not be reached
  64  wrong usage (unknown option or command, missing argument, unusable password)
  130 interrupted by Ctrl+C
  probe: 0 OK, 1 WARNING, 2 CRITICAL (also when the server cannot be reached),
         3 UNKNOWN (wrong usage, interrupted)

Environment:
  PELORIN_SERVER   the server when --server is not given
  NO_COLOR         when set and not empty, no colours
)";
    // Returns a view of the static string; nothing is copied.
    return text;
}

}  // namespace pelorin::admin
