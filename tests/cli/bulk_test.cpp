// import and reset-passwords against the real reference server: what the server's log shows
// was sent, what the program says, the result file and a run resumed after a kill.
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/cli_fixture.h"
#include "cli/json_line.h"
#include "password_hash.h"
#include "support/script_server.h"

namespace pelorin::testing {
namespace {

// A password of the rows below; must never reach any output.
const std::string kRowPassword = "Rw5-row-secret";

// Fixture for the bulk commands, built on CliServerTest. Its helpers write account files, run the
// program with a fixed set of leading options, and read back what the reference server logged and
// stored. Tests compare those with the program's output.
class BulkTest : public CliServerTest {
protected:
    std::string AccountFile(const std::string& rows) {
        return files.WriteFile("accounts-" + std::to_string(++fileCount) + ".csv",
                               "account,password\n" + rows);
    }
    // Only builds the path and creates nothing, for outputs such as result and generated-passwords
    // files that the program itself must create or refuse to overwrite.
    std::string PathIn(const std::string& name) const { return (files.Path() / name).string(); }

    // Runs a bulk command with the admin password file and a rate of 1000 placed ahead of the
    // command and its file. Options in extra go after the file.
    ChildResult Bulk(const std::string& command, const std::string& file,
                     std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments = {
            "--password-file", AdminPasswordFile(), "--rate", "1000", command, file};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        ChildResult result = Admin(arguments);
        // Every run made through this helper also checks that the row password appears in neither
        // output stream. A leak fails the test, but the result is still returned for the caller's
        // own checks.
        EXPECT_EQ(result.out.find(kRowPassword), std::string::npos) << result.out;
        EXPECT_EQ(result.err.find(kRowPassword), std::string::npos) << result.err;
        return result;
    }

    // How often the server logged the command for the account, by its reply code.
    int Logged(const std::string& keyword, const std::string& account,
               const std::string& code = "250") const {
        // For example, Logged("AUSR", "ann") searches for "AUSR account=ann: 250".
        const std::string needle = keyword + " account=" + account + ": " + code;
        const std::string log = server.Log();
        int count = 0;
        for (std::size_t at = log.find(needle); at != std::string::npos;
             at = log.find(needle, at + 1)) {
            // The match must be followed by a line end, a space or the end of the log. Without
            // this, a reply code such as 2501 would count as 250. The end of the log is treated as
            // a line end.
            const char after = at + needle.size() < log.size() ? log[at + needle.size()] : '\n';
            if (after == '\n' || after == ' ') ++count;
        }
        return count;
    }
    // Counts every add the server logged, whatever the account or reply. Tests use it to prove
    // that no further add went out.
    int LoggedAdds() const { return Count(server.Log(), "AUSR account="); }
    // A plain substring count. Because it is static, the lambdas passed to ReadUntil can call it
    // without capturing the fixture.
    static int Count(const std::string& text, const std::string& needle) {
        int count = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos;
             at = text.find(needle, at + 1)) {
            ++count;
        }
        return count;
    }

    // The hash the server keeps for the account, from its data file.
    std::string StoredHash(const std::string& account) const {
        // The data file sits beside the server's outbox. As read here, a line starting with
        // "account" holds a hash and then a name, separated by whitespace. Any other line is
        // skipped whole with getline. An empty string means the account was not found.
        std::ifstream db(server.Outbox().parent_path() / "refserver.db");
        std::string kind, hash, name;
        while (db >> kind) {
            if (kind != "account") {
                std::getline(db, name);
                continue;
            }
            db >> hash >> name;
            if (name == account) return hash;
        }
        return {};
    }
};

// Import, then replay with the same result file, then the same result file with a different
// account file or command.
TEST_F(BulkTest, ImportAddsEachRowOnceAndWritesTheResultFile) {
    const std::string result = PathIn("result.csv");
    // The rows mix a CRLF and LF line endings and include a quoted name holding a comma, so both
    // line numbering and CSV quoting are exercised.
    ChildResult run = Bulk("import",
                           AccountFile("ann," + kRowPassword + "\r\nben," + kRowPassword +
                                       "\n\"c,d\"," + kRowPassword + "\n"),
                           {"--result", result});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "line 2 (ann): added\nline 3 (ben): added\nline 4 (c,d): added\n");
    EXPECT_EQ(Logged("AUSR", "ann"), 1);
    EXPECT_EQ(Logged("AUSR", "ben"), 1);
    EXPECT_EQ(Logged("AUSR", "c,d"), 1);
    // One list request for the whole run, not one per row.
    EXPECT_EQ(Count(server.Log(), "QUSR"), 1);
    const std::string text = ReadFileText(result);
    // A result record holds row number, account, outcome and the server's reply line, ended by
    // CRLF. A name with a comma is quoted.
    EXPECT_NE(text.find("2,ann,done,250 Account ann added\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("4,\"c,d\",done,"), std::string::npos) << text;
    EXPECT_EQ(text.find(kRowPassword), std::string::npos);

    // The same file again: the result file says all is done, and nothing is sent.
    ChildResult again = Bulk("import",
                             AccountFile("ann," + kRowPassword + "\nben," + kRowPassword +
                                         "\n\"c,d\"," + kRowPassword + "\n"),
                             {"--result", result});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // Still three adds: rows the result file marks done are not sent again.
    EXPECT_EQ(LoggedAdds(), 3);

    // Another account file with the same result file is another run.
    ChildResult other =
        Bulk("import", AccountFile("zed," + kRowPassword + "\n"), {"--result", result});
    // Exit 64, the code the usage errors below also give, and nothing sent.
    EXPECT_EQ(other.exitCode, 64);
    EXPECT_NE(other.err.find("belongs to another account file"), std::string::npos) << other.err;
    EXPECT_EQ(LoggedAdds(), 3);

    // New passwords from the same account file with the same result file: not done by the
    // import's records.
    ChildResult reset = Bulk("reset-passwords",
                             AccountFile("ann," + kRowPassword + "\nben," + kRowPassword +
                                         "\n\"c,d\"," + kRowPassword + "\n"),
                             {"--result", result});
    // The rows are the same, but the result file's records belong to an import. The refusal names
    // the first of those records.
    EXPECT_EQ(reset.exitCode, 64) << reset.err;
    EXPECT_NE(reset.err.find("belongs to another account file or command (its row at line 2"),
              std::string::npos)
        << reset.err;
    EXPECT_EQ(Logged("EUSR", "ann"), 0);
}

// Without --skip-refused, any refused row stops the whole run before anything is sent.
TEST_F(BulkTest, RefusedRowsAreListedByLineAndNothingIsSent) {
    // Seeds the account "old" so the "already has" check has something to find.
    ASSERT_EQ(Bulk("import", AccountFile("old," + kRowPassword + "\n")).exitCode, 0);
    struct Case {
        std::string rows;
        std::vector<std::string> extra;
        std::vector<std::string> refusals;  // on standard error, in order
    };
    const std::vector<Case> cases = {
        {"new1," + kRowPassword + "\nold," + kRowPassword + "\n,x\nnew1,y\nnew2,\n",
         {},
         {"line 3 (old): the server already has this account",
          "line 4 (): the account name is empty", "line 5 (new1): the same account as line 2",
          "line 6 (new2): the password is empty"}},
        {"new1,short\nnew2,new2-Long-Pass9\n",
         {"--min-length", "10", "--require", "upper,digit", "--no-name-in-password"},
         {"line 2 (new1): the password does not meet the password policy: shorter than 10",
          "line 3 (new2): the password does not meet the password policy: it holds the account "
          "name"}},
        {"new1,caf\xC3\xA9\xF0\x9F\x98\x80\n",
         {},
         {"line 2 (new1): the password has characters "
          "outside code page 950"}},
    };
    for (const Case& c : cases) {
        ChildResult run = Bulk("import", AccountFile(c.rows), c.extra);
        EXPECT_EQ(run.exitCode, 1) << c.rows;
        EXPECT_EQ(run.out, "");
        std::size_t at = 0;
        for (const std::string& refusal : c.refusals) {
            // Each search starts where the previous refusal was found, so the refusals must appear
            // in the listed order.
            at = run.err.find(refusal, at);
            EXPECT_NE(at, std::string::npos) << refusal << "\n" << run.err;
        }
        // Every refused run must say outright that nothing was sent.
        EXPECT_NE(run.err.find("nothing was sent"), std::string::npos) << run.err;
    }
    // Only the seeded add from before the loop.
    EXPECT_EQ(LoggedAdds(), 1);
    // A damaged file is refused as a whole, line by line.
    ChildResult damaged =
        Bulk("import", files.WriteFile("bad.csv", "account,password\na,b,c\n\"d,e\n"));
    EXPECT_EQ(damaged.exitCode, 1);
    // Both lines are reported, so parsing goes on past the first bad line.
    EXPECT_NE(damaged.err.find("line 2: a row needs exactly two fields"), std::string::npos)
        << damaged.err;
    EXPECT_NE(damaged.err.find("line 3: a quoted field is never closed"), std::string::npos)
        << damaged.err;
    EXPECT_EQ(LoggedAdds(), 1);
}

// With --skip-refused, good rows are sent and refused rows are reported as skipped, in file order.
TEST_F(BulkTest, SkipRefusedSendsOnlyTheGoodRows) {
    ASSERT_EQ(Bulk("import", AccountFile("old," + kRowPassword + "\n")).exitCode, 0);
    ChildResult run = Bulk("import",
                           AccountFile("a1," + kRowPassword + "\nold," + kRowPassword + "\na2," +
                                       kRowPassword + "\na1," + kRowPassword + "\n"),
                           {"--skip-refused"});
    // Exit is still 1 because rows were skipped, even though the good rows were added.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out,
              "line 2 (a1): added\n"
              "line 3 (old): skipped: the server already has this account\n"
              "line 4 (a2): added\n"
              "line 5 (a1): skipped: the same account as line 2\n");
    EXPECT_EQ(Logged("AUSR", "a1"), 1);
    EXPECT_EQ(Logged("AUSR", "a2"), 1);
    // The count of one is the seeding add, so "old" was not sent again.
    EXPECT_EQ(Logged("AUSR", "old"), 1);
}

// With --json the rows, the checks' refusals and the run's end are one stream of objects on
// standard output, for a reader of JSON alone.
TEST_F(BulkTest, WithJsonEveryRowAndTheEndAreObjectsOnStandardOutput) {
    ASSERT_EQ(Bulk("import", AccountFile("old," + kRowPassword + "\n")).exitCode, 0);
    ChildResult run = Bulk("import", AccountFile("j1," + kRowPassword + "\nold,x\n"),
                           {"--skip-refused", "--json"});
    EXPECT_EQ(run.exitCode, 1);
    // With --json, nothing goes to standard error.
    EXPECT_EQ(run.err, "");
    std::vector<std::string> rows;
    std::optional<std::map<std::string, std::string>> last;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        last = ParseFlatJsonObject(line);
        // ASSERT stops the loop at the first line that is not a flat JSON object.
        ASSERT_TRUE(last) << line;
        if ((*last)["kind"] == "row") {
            rows.push_back((*last)["line"] + " " + (*last)["account"] + " " +
                           (*last)["outcome"]);
        }
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"3 old refused-by-check", "2 j1 added",
                                              "3 old skipped"}));
    ASSERT_TRUE(last);
    EXPECT_EQ((*last)["kind"], "result");
    EXPECT_EQ((*last)["command"], "import");
    EXPECT_EQ((*last)["exit"], "1");
    // The last object is the summary. Its exit field matches the process exit, and its counts
    // match the two rows.
    EXPECT_EQ((*last)["rows"], "2");
    EXPECT_EQ((*last)["added"], "1");
    EXPECT_EQ((*last)["skipped"], "1");

    // A run that cannot reach the server ends in an error object and the result, nothing else.
    ChildResult unreachable = AdminRaw({"--server", "127.0.0.1", "--port", "1", "--password-file",
                                     AdminPasswordFile(), "--json", "import",
                                     AccountFile("j2," + kRowPassword + "\n")});
    EXPECT_EQ(unreachable.exitCode, 2) << unreachable.out;
    EXPECT_EQ(unreachable.err, "");
    std::istringstream objects(unreachable.out);
    for (std::string line; std::getline(objects, line);) {
        EXPECT_TRUE(ParseFlatJsonObject(line)) << line;
    }
    EXPECT_NE(unreachable.out.find("\"kind\":\"error\""), std::string::npos) << unreachable.out;
    // Two adds: the seed and j1 from the run above.
    EXPECT_EQ(LoggedAdds(), 2);
}

TEST_F(BulkTest, ResetPasswordsChangesExistingAccountsAndRefusesAMissingOne) {
    // Seeds u1 and u2 with known first passwords so the hash change can be seen.
    ASSERT_EQ(Bulk("import", AccountFile("u1,first-1\nu2,first-2\n")).exitCode, 0);
    const std::string before = StoredHash("u1");
    const std::string file = AccountFile("u1," + kRowPassword + "\nghost," + kRowPassword +
                                         "\nu2," + kRowPassword + "\n");
    ChildResult refused = Bulk("reset-passwords", file);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("line 3 (ghost): the server has no such account"), std::string::npos)
        << refused.err;
    // The missing account refuses the whole run, so no change goes out for u1 or u2 either.
    EXPECT_EQ(Count(server.Log(), "EUSR"), 0);

    ChildResult run = Bulk("reset-passwords", file, {"--skip-refused"});
    // Exit 1 again because ghost was skipped.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out,
              "line 2 (u1): password changed\n"
              "line 3 (ghost): skipped: the server has no such account\n"
              "line 4 (u2): password changed\n");
    EXPECT_EQ(Logged("EUSR", "u1"), 1);
    EXPECT_EQ(Logged("EUSR", "u2"), 1);
    EXPECT_EQ(Count(server.Log(), "EUSR account=ghost"), 0);
    EXPECT_NE(StoredHash("u1"), before);
    // The new hash must verify against the row's password, not merely differ from the old one.
    EXPECT_TRUE(refserver::PasswordMatches(kRowPassword, StoredHash("u1")));
    EXPECT_TRUE(refserver::PasswordMatches(kRowPassword, StoredHash("u2")));
}

TEST_F(BulkTest, GeneratedPasswordsGoToAPrivateFileOnlyAndWork) {
    const std::string generated = PathIn("generated.csv");
    const std::string result = PathIn("result.csv");
    // An empty password field asks for a generated one. g2's given password has 22 characters and
    // all four required classes, so it passes the policy of 20 characters with lower, upper, digit
    // and symbol.
    ChildResult run = Bulk("import", AccountFile("g1,\ng2,Given-Pass-0123456789!\ng3,\n"),
                           {"--generated-passwords", generated, "--result", result, "--min-length",
                            "20", "--require", "lower,upper,digit,symbol"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    struct stat status {};
    ASSERT_EQ(::stat(generated.c_str(), &status), 0);
    // Only the owner read and write bits may be set.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    std::map<std::string, std::string> passwords;
    std::istringstream lines(ReadFileText(generated));
    std::string line;
    std::getline(lines, line);
    // The file uses CRLF, and getline splits on LF only, so the header keeps its CR.
    EXPECT_EQ(line, "account,password\r");
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t comma = line.find(',');
        // Splits at the first comma, which works because none of these account names holds a
        // comma.
        passwords[line.substr(0, comma)] = line.substr(comma + 1);
    }
    // Only g1 and g3 had their passwords generated.
    ASSERT_EQ(passwords.size(), 2u);
    for (const auto& [account, password] : passwords) {
        // Each generated password meets the minimum length, is what the server stored, and appears
        // in no output or result file.
        EXPECT_GE(password.size(), 20u);
        EXPECT_TRUE(refserver::PasswordMatches(password, StoredHash(account))) << account;
        EXPECT_EQ(run.out.find(password), std::string::npos);
        EXPECT_EQ(run.err.find(password), std::string::npos);
        EXPECT_EQ(ReadFileText(result).find(password), std::string::npos);
    }
    EXPECT_EQ(passwords.count("g2"), 0u);

    // A new run never writes over the file.
    ChildResult again = Bulk("import", AccountFile("g4,\n"), {"--generated-passwords", generated});
    // An existing generated-passwords file is refused before any row, with the usage exit code.
    EXPECT_EQ(again.exitCode, 64);
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
    EXPECT_EQ(Logged("AUSR", "g4"), 0);
}

// Killed outright, or stopped by a termination request that ends the run cleanly (exit 130).
TEST_F(BulkTest, AStoppedImportResumesWithoutSendingAnyRowTwice) {
    // Two rounds, one per signal. The k or t prefix keeps their accounts and files apart on the
    // shared server.
    for (const int signal : {SIGKILL, SIGTERM}) {
        const std::string prefix = signal == SIGKILL ? "k" : "t";
        const std::string result = PathIn(prefix + "-result.csv");
        const std::string generated = PathIn(prefix + "-generated.csv");
        std::string rows;
        // Odd rows have empty passwords and get generated ones; even rows give one. For example,
        // i=1 gives "k1," and i=2 gives "k2,pw-2".
        for (int i = 1; i <= 8; ++i) {
            rows +=
                prefix + std::to_string(i) + (i % 2 ? ",\n" : ",pw-" + std::to_string(i) + "\n");
        }
        const std::string file = AccountFile(rows);
        // A rate of 4 slows the run so the signal lands partway through. The value at index 3 is
        // the rate.
        std::vector<std::string> arguments = {"--password-file",
                                              AdminPasswordFile(),
                                              "--rate",
                                              "4",
                                              "import",
                                              file,
                                              "--result",
                                              result,
                                              "--generated-passwords",
                                              generated};
        // The child is started directly, so the connection options are prepended by hand.
        std::vector<std::string> slow = Connection();
        slow.insert(slow.end(), arguments.begin(), arguments.end());
        {
            LiveChild child(LiveChild::Wiring::kPipes, ADMIN_PATH, slow, CleanEnvironment());
            ASSERT_TRUE(child.Started());
            ASSERT_TRUE(
                child.ReadUntil([](const std::string& out) { return Count(out, "added") >= 3; }));
            child.Signal(signal);
            EXPECT_EQ(child.Wait(), signal == SIGKILL ? kKilledBySignal + SIGKILL : 130);
            if (signal == SIGTERM) {
                EXPECT_NE(child.Err().find("the same command with the same --result resumes it"),
                          std::string::npos)
                    << child.Err();
            }
            // Output of the killed child is kept in the fixture's transcript.
            transcript += child.Out() + child.Err();
        }
        const std::string log = server.Log();
        const int addsBefore = Count(log, "AUSR account=" + prefix);
        EXPECT_GE(addsBefore, 3);
        // At least the three reported adds, but not all eight, so the run really was stopped
        // partway.
        EXPECT_LT(addsBefore, 8);

        // The same command resumes at full speed.
        arguments[3] = "1000";
        ChildResult resumed = Admin(arguments);
        EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
        EXPECT_NE(resumed.out.find("line 2 (" + prefix + "1): done in an earlier run"),
                  std::string::npos)
            << resumed.out;
        // Across both runs, each account is added exactly once.
        for (int i = 1; i <= 8; ++i) {
            EXPECT_EQ(Logged("AUSR", prefix + std::to_string(i)), 1) << prefix << i;
        }
        // One password for each generated account, and it is the one the server keeps.
        const std::string text = ReadFileText(generated);
        // Only the odd accounts had generated passwords. Each must appear exactly once, after a
        // line start.
        for (int i = 1; i <= 8; i += 2) {
            const std::string account = prefix + std::to_string(i);
            const std::size_t at = text.find("\n" + account + ",");
            ASSERT_NE(at, std::string::npos) << text;
            EXPECT_EQ(text.find("\n" + account + ",", at + 1), std::string::npos) << text;
            // at points at the LF. Skip it, the name and the comma: for "k1" at 20, the name is at
            // 21–22, the comma at 23 and the password starts at 24.
            const std::size_t from = at + account.size() + 2;
            const std::string password = text.substr(from, text.find('\r', from) - from);
            EXPECT_TRUE(refserver::PasswordMatches(password, StoredHash(account))) << account;
        }
    }
}

// Two runs with one result file at once: the second would send the rows the first has not
// reached yet (--skip-refused passes over those the first has added), so it is refused before
// any row, whoever started it.
TEST_F(BulkTest, ASecondRunWithTheSameResultFileIsRefusedAndSendsNothing) {
    // One result file shared by two concurrent runs.
    const std::string result = PathIn("shared-result.csv");
    std::string rows;
    for (int i = 1; i <= 8; ++i) rows += "s" + std::to_string(i) + "," + kRowPassword + "\n";
    const std::string file = AccountFile(rows);
    std::vector<std::string> slow = Connection();
    for (const std::string& argument :
         {std::string("--password-file"), AdminPasswordFile(), std::string("--rate"),
          std::string("2"), std::string("import"), file, std::string("--result"), result}) {
        slow.push_back(argument);
    }
    LiveChild first(LiveChild::Wiring::kPipes, ADMIN_PATH, slow, CleanEnvironment());
    ASSERT_TRUE(first.Started());
    // The second run starts only after the first has added a row, so the first is surely holding
    // the result file.
    ASSERT_TRUE(first.ReadUntil([](const std::string& out) { return Count(out, "added") >= 1; }));

    ChildResult second = Bulk("import", file, {"--result", result, "--skip-refused"});
    EXPECT_EQ(second.exitCode, 64) << second.err;
    EXPECT_NE(second.err.find("the result file " + result +
                              " is in use by another run; nothing was sent"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(second.out, "");
    // Only the first run's list request appears, so the second is refused before it even lists.
    EXPECT_EQ(Count(server.Log(), "QUSR"), 1) << "the second run does not even list";

    // The refused second run did not disturb the first, which still adds all eight rows once each.
    EXPECT_EQ(first.Wait(), 0) << first.Err();
    transcript += first.Out() + first.Err();
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(Logged("AUSR", "s" + std::to_string(i)), 1) << i;
    EXPECT_EQ(LoggedAdds(), 8);
}

// A resumed run adds passwords to the file of its first run only while it is still private,
// and ends a record that a kill cut short, as a line read for no password, before it adds its
// own.
TEST_F(BulkTest, AResumeChecksTheGeneratedPasswordsFileBeforeAddingToIt) {
    // A result file holding only its header means the earlier run recorded no row.
    const std::string header = "row,account,outcome,server_line\r\n";
    const std::string file = AccountFile("p1,\np2,\n");
    const std::string result = files.WriteFile("p-result.csv", header);
    // The earlier run's generated file ends mid-password for p1, with no line end.
    const std::string earlier = "account,password\r\np1,Half-Pa";
    const std::string generated = files.WriteFile("p-generated.csv", earlier);
    const std::vector<std::string> options = {"--result", result, "--generated-passwords",
                                              generated};

    // A file readable by others is refused before anything is sent, and neither file is touched.
    ASSERT_EQ(::chmod(generated.c_str(), 0644), 0);
    ChildResult open = Bulk("import", file, options);
    EXPECT_EQ(open.exitCode, 64);
    EXPECT_NE(open.err.find("the generated-passwords file " + generated +
                            " is not private to you: others may read or write it (mode 0644"),
              std::string::npos)
        << open.err;
    EXPECT_EQ(LoggedAdds(), 0);
    EXPECT_EQ(ReadFileText(generated), earlier);
    EXPECT_EQ(ReadFileText(result), header);

    // Made private, the same command resumes; p1's torn password never went out.
    ASSERT_EQ(::chmod(generated.c_str(), 0600), 0);
    ChildResult resumed = Bulk("import", file, options);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(Logged("AUSR", "p1"), 1);
    EXPECT_EQ(Logged("AUSR", "p2"), 1);
    const std::string text = ReadFileText(generated);
    const std::string ended = earlier + ",,cut short\r\n";
    // Starts-with test. The torn line is ended by appending ",,cut short" and CRLF, and p1's new
    // record follows right after.
    ASSERT_EQ(text.rfind(ended + "p1,", 0), 0u) << text;
    // Only the records after the ended line are read. Each password there must match the server's
    // stored hash, so p1's torn password was never used.
    std::istringstream lines(text.substr(ended.size()));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t comma = line.find(',');
        const std::string account = line.substr(0, comma);
        EXPECT_TRUE(refserver::PasswordMatches(line.substr(comma + 1), StoredHash(account)))
            << line;
    }
}

// A row whose command went out unanswered: an add is decided by the server's list, a new
// password is set again (the same one).
TEST_F(BulkTest, RowsCutOffMidCommandAreDecidedByTheListOrSentAgain) {
    // "landed" exists on the server, matching an earlier add whose reply was lost.
    ASSERT_EQ(Bulk("import", AccountFile("landed," + kRowPassword + "\n")).exitCode, 0);
    const std::string header = "row,account,outcome,server_line\r\n";
    // Row 2 went out with no reply recorded, row 3 was uncertain, and row 4's record was cut off
    // mid-write with no line end.
    const std::string addResult = files.WriteFile(
        "add-result.csv", header + "2,landed,sending,\r\n3,lost,uncertain,no reply\r\n4,tor");
    ChildResult adds = Bulk("import",
                            AccountFile("landed," + kRowPassword + "\nlost," + kRowPassword +
                                        "\nnew," + kRowPassword + "\n"),
                            {"--result", addResult});
    EXPECT_EQ(adds.exitCode, 0) << adds.err;
    // landed is on the server's list, so it is counted as added and not sent again. lost is not on
    // the list, so it is added now.
    EXPECT_EQ(adds.out,
              "line 2 (landed): added in an earlier run that was cut off (the server lists it)\n"
              "line 3 (lost): added\nline 4 (new): added\n");
    // The one add logged for landed is the seeding one.
    EXPECT_EQ(Logged("AUSR", "landed"), 1);
    EXPECT_EQ(Logged("AUSR", "lost"), 1);
    // The torn record is ended and the file reads whole again.
    EXPECT_NE(ReadFileText(addResult).find("4,tor\r\n2,landed,done,"), std::string::npos)
        << ReadFileText(addResult);

    // A password change marked as sending is sent again rather than decided by the list.
    const std::string changeResult =
        files.WriteFile("change-result.csv", header + "2,landed,sending,\r\n");
    ChildResult changes = Bulk("reset-passwords", AccountFile("landed," + kRowPassword + "\n"),
                               {"--result", changeResult});
    EXPECT_EQ(changes.exitCode, 0) << changes.err;
    EXPECT_NE(changes.err.find("line 2 (landed): the earlier run was cut off after this change "
                               "went out; it is sent again"),
              std::string::npos)
        << changes.err;
    EXPECT_EQ(Logged("EUSR", "landed"), 1);
}

// A run killed inside a quoted server line: what the resumed run records is still read by
// the run after it, so no row goes out twice.
TEST_F(BulkTest, ARecordTornInsideQuotesHidesNoLaterRecord) {
    // The record for ann was cut inside an open quote.
    const std::string result = files.WriteFile(
        "torn-result.csv", "row,account,outcome,server_line\r\n2,ann,done,\"250 Account ann, add");
    const std::string file = AccountFile("ann," + kRowPassword + "\nben," + kRowPassword + "\n");
    // The torn record is skipped: this run knows nothing of ann.
    ChildResult resumed = Bulk("import", file, {"--result", result});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(resumed.out, "line 2 (ann): added\nline 3 (ben): added\n");

    // A third run reads both new records as done, so the unclosed quote did not swallow the
    // records written after it.
    ChildResult again = Bulk("import", file, {"--result", result});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("line 2 (ann): done in an earlier run"), std::string::npos)
        << again.out;
    EXPECT_NE(again.out.find("line 3 (ben): done in an earlier run"), std::string::npos)
        << again.out;
    EXPECT_EQ(Logged("AUSR", "ann"), 1);
    EXPECT_EQ(Logged("AUSR", "ben"), 1);
    EXPECT_EQ(LoggedAdds(), 2);
}

// No row goes out when the list that the checks need cannot be had.
TEST_F(BulkTest, AServerThatCannotBeUsedStopsTheRunBeforeAnyRow) {
    const std::string file = AccountFile("r1," + kRowPassword + "\n");
    // A loopback port with nothing listening gives a refused connection and exit 2.
    ChildResult unreachable =
        AdminRaw({"--server", "127.0.0.1", "--port", std::to_string(UnusedLoopbackPort()),
                  "--password-file", AdminPasswordFile(), "import", file});
    EXPECT_EQ(unreachable.exitCode, 2);
    EXPECT_NE(unreachable.err.find("the list of accounts could not be had: connection refused"),
              std::string::npos)
        << unreachable.err;
    ChildResult wrongPassword =
        Admin({"--password-file", AdminPasswordFile("not-the-password"), "import", file});
    // A wrong admin password fails the list and exits with 1, not 2.
    EXPECT_EQ(wrongPassword.exitCode, 1);
    EXPECT_NE(wrongPassword.err.find("the list of accounts could not be had"), std::string::npos)
        << wrongPassword.err;
    EXPECT_EQ(wrongPassword.out, "");
    EXPECT_EQ(LoggedAdds(), 0);
}

TEST_F(BulkTest, UsageErrorsOfTheBulkOptions) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // The rates 0 and 1001 are refused, while the 2, 4 and 1000 used above pass. A min-length of
    // 65 is refused, while 10 and 20 pass. A trailing comma in --require is refused.
    const std::vector<Case> cases = {
        {{"list", "--skip-refused"}, "--skip-refused applies to import and reset-passwords only"},
        {{"import", "f.csv", "--rate", "0"}, "--rate must be"},
        {{"import", "f.csv", "--rate", "1001"}, "--rate must be"},
        {{"import", "f.csv", "--min-length", "65"}, "--min-length must be"},
        {{"import", "f.csv", "--require", "lower,"}, "--require takes"},
        {{"import"}, "import needs exactly one argument, FILE"},
        {{"import", PathIn("missing.csv")}, "cannot read the account file"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--password-file", AdminPasswordFile()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ChildResult run = Admin(arguments);
        // Every usage error exits 64 and names the problem on standard error.
        EXPECT_EQ(run.exitCode, 64) << c.error;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    // With --json, a usage error appears on standard output as an object with usage set to true,
    // here for a rate that is not a number.
    ChildResult json = Admin({"--json", "import", "f.csv", "--rate", "x"});
    EXPECT_EQ(json.exitCode, 64);
    EXPECT_NE(json.out.find("\"usage\":true"), std::string::npos) << json.out;
}

}  // namespace
}  // namespace pelorin::testing
