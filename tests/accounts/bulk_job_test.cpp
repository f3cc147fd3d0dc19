// A run from an account file as the console's import window drives it: files in, checks,
// rows out, and the result file that makes a second run resume.
#include "accounts/bulk_job.h"
#include "core/csv_text.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace pelorin::testing {
namespace {

class BulkJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("pelorin-bulk-job-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string PathOf(const std::string& name) const { return (folder / name).string(); }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    BulkJobSetup Setup(BulkChange change = BulkChange::kAdd) const {
        BulkJobSetup setup;
        setup.change = change;
        setup.accountFile = PathOf("accounts.csv");
        setup.resultFile = PathOf("result.csv");
        return setup;
    }
    static RandomSource Counter() {
        return [n = std::uint32_t{7}]() mutable { return n = n * 1103515245u + 12345u; };
    }
    std::function<bool(std::string_view)> Listed() const {
        return [this](std::string_view name) { return onServer.count(std::string(name)) > 0; };
    }

    // Runs every row; `reply` decides what each sent row's dialogue came to. The accounts
    // sent, in order.
    std::vector<std::string> RunAll(BulkJob& job,
                                    const std::function<RowDialogue(const AccountRow&)>& reply,
                                    std::vector<RowAction>* actions = nullptr) {
        EXPECT_EQ(job.Start(), BulkFault::kNone);
        return SendAll(job, reply, actions);
    }
    // The same for a job already started.
    std::vector<std::string> SendAll(BulkJob& job,
                                     const std::function<RowDialogue(const AccountRow&)>& reply,
                                     std::vector<RowAction>* actions = nullptr) {
        std::vector<std::string> sent;
        BulkRowTask task;
        while (job.Next(task)) {
            if (actions) actions->push_back(task.action);
            if (task.action != RowAction::kSend) {
                EXPECT_EQ(job.Settle(task), BulkFault::kNone);
                continue;
            }
            std::string password;
            EXPECT_EQ(job.PasswordFor(task, password), BulkFault::kNone);
            EXPECT_FALSE(password.empty());
            passwords[task.row.account] = password;
            EXPECT_EQ(job.MarkSending(task), BulkFault::kNone);
            sent.push_back(task.row.account);
            const RowVerdict verdict = JudgeRow(reply(task.row), "no reply", password);
            EXPECT_EQ(job.Finish(task, verdict), BulkFault::kNone);
            if (verdict.stopsRun) break;
        }
        return sent;
    }
    // A generated-passwords file as a first run leaves it: private to the user.
    void WritePrivate(const std::string& name, const std::string& text) const {
        FileProblem problem;
        std::string reason;
        std::unique_ptr<PrivateFile> file =
            PrivateFile::Open(PathOf(name), PrivateFile::Opening::kCreateNew, problem);
        ASSERT_TRUE(file) << problem.detail;
        ASSERT_TRUE(file->Append(text, reason)) << reason;
    }
    static RowDialogue Accepted() {
        RowDialogue done;
        done.commandSent = true;
        done.commandReplyCode = 250;
        done.commandReply = "250 OK";
        return done;
    }

    std::filesystem::path folder;
    std::set<std::string> onServer;
    std::map<std::string, std::string> passwords;
};

TEST_F(BulkJobTest, ARunRecordsEachRowAndTheSameResultFileResumesWithoutSendingAgain) {
    Write("accounts.csv",
          "\xEF\xBB\xBF"
          "account,password\r\nalice,pw-a\r\nbob,pw-b\r\ncarol,pw-c\r\n");
    {
        // A run holds its result file until it is over: each run here ends with its scope.
        BulkJob first(Setup(), Counter());
        ASSERT_EQ(first.ReadFiles(), BulkFault::kNone);
        ASSERT_EQ(first.Check(Listed()), BulkFault::kNone);
        EXPECT_FALSE(first.Blocked());
        // bob's command goes out and no reply comes: the run stops there.
        const auto reply = [](const AccountRow& row) {
            RowDialogue dialogue = Accepted();
            if (row.account == "bob") {
                dialogue = RowDialogue{true, std::nullopt, {}, 334, "334", true};
            }
            return dialogue;
        };
        EXPECT_EQ(RunAll(first, reply), (std::vector<std::string>{"alice", "bob"}));
    }
    EXPECT_EQ(Read("result.csv"),
              "row,account,outcome,server_line\r\n2,alice,sending,AUSR\r\n2,alice,done,250 OK\r\n"
              "3,bob,sending,AUSR\r\n3,bob,uncertain,no reply\r\n");
    EXPECT_EQ(Read("result.csv").find("pw-"), std::string::npos);

    // bob did land: the listing shows him, so only carol goes out now.
    onServer = {"alice", "bob"};
    {
        BulkJob second(Setup(), Counter());
        ASSERT_EQ(second.ReadFiles(), BulkFault::kNone);
        ASSERT_EQ(second.Check(Listed()), BulkFault::kNone);
        EXPECT_TRUE(second.Refusals().empty()) << "rows done before are not checked again";
        std::vector<RowAction> actions;
        EXPECT_EQ(RunAll(
                      second, [](const AccountRow&) { return Accepted(); }, &actions),
                  (std::vector<std::string>{"carol"}));
        EXPECT_EQ(actions, (std::vector<RowAction>{RowAction::kDoneBefore, RowAction::kLandedBefore,
                                                   RowAction::kSend}));
    }
    EXPECT_NE(Read("result.csv").find("3,bob,done,\r\n4,carol,sending,AUSR\r\n4,carol,done,250 OK\r\n"),
              std::string::npos);

    // A third time nothing at all goes out.
    BulkJob third(Setup(), Counter());
    ASSERT_EQ(third.ReadFiles(), BulkFault::kNone);
    ASSERT_EQ(third.Check(Listed()), BulkFault::kNone);
    EXPECT_TRUE(RunAll(third, [](const AccountRow&) { return Accepted(); }).empty());
}

TEST_F(BulkJobTest, RefusedRowsBlockTheRunUnlessSkipped) {
    onServer = {"taken"};
    Write("accounts.csv", "account,password\nalice,pw\ntaken,pw\nalice,pw2\nbob,\n");
    for (const bool skip : {false, true}) {
        BulkJobSetup setup = Setup();
        setup.skipRefused = skip;
        BulkJob job(setup, Counter());
        ASSERT_EQ(job.ReadFiles(), BulkFault::kNone);
        ASSERT_EQ(job.Check(Listed()), BulkFault::kNone);
        ASSERT_EQ(job.Refusals().size(), 3u);
        EXPECT_EQ(job.Refusals()[0].line, 3u);
        EXPECT_EQ(job.Refusals()[0].refusal, RowRefusal::kAlreadyPresent);
        EXPECT_EQ(job.Refusals()[1].refusal, RowRefusal::kDuplicate);
        EXPECT_EQ(job.Refusals()[1].firstLine, 2u);
        EXPECT_EQ(job.Refusals()[2].refusal, RowRefusal::kEmptyPassword);
        EXPECT_EQ(job.RefusedRows(), 3u);
        EXPECT_EQ(job.Blocked(), !skip);
        if (!skip) continue;
        std::vector<RowAction> actions;
        EXPECT_EQ(RunAll(
                      job, [](const AccountRow&) { return Accepted(); }, &actions),
                  (std::vector<std::string>{"alice"}));
        EXPECT_EQ(actions, (std::vector<RowAction>{RowAction::kSend, RowAction::kSkipped,
                                                   RowAction::kSkipped, RowAction::kSkipped}));
    }
}

TEST_F(BulkJobTest, GeneratedPasswordsGoToTheirFileOnlyAndAResumeUsesThemAgain) {
    Write("accounts.csv", "account,password\nalice,\nbob,\n");
    BulkJobSetup setup = Setup();
    setup.generatedFile = PathOf("generated.csv");
    {
        // Windows holds the private file for its writer alone: read once the run is over.
        BulkJob first(setup, Counter());
        ASSERT_EQ(first.ReadFiles(), BulkFault::kNone);
        EXPECT_TRUE(first.HasEmptyPassword());
        ASSERT_EQ(first.Check(Listed()), BulkFault::kNone);
        const auto reply = [](const AccountRow& row) {
            return row.account == "bob" ? RowDialogue{} : Accepted();  // bob: connection lost
        };
        EXPECT_EQ(RunAll(first, reply), (std::vector<std::string>{"alice", "bob"}));
    }
    const std::string alice = passwords["alice"], bob = passwords["bob"];
    EXPECT_GE(alice.size(), 16u);
    EXPECT_EQ(Read("generated.csv"),
              "account,password\r\nalice," + alice + "\r\nbob," + bob + "\r\n");
    EXPECT_EQ(Read("result.csv").find(alice), std::string::npos);
    EXPECT_EQ(Read("result.csv").find(bob), std::string::npos);
#ifndef _WIN32
    EXPECT_EQ(std::filesystem::status(PathOf("generated.csv")).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif

    // Resumed: bob's one password is the one already written, and no line is added for him.
    onServer = {"alice"};
    {
        BulkJob second(setup, [] { return std::uint32_t{99}; });
        ASSERT_EQ(second.ReadFiles(), BulkFault::kNone);
        ASSERT_EQ(second.Check(Listed()), BulkFault::kNone);
        EXPECT_EQ(RunAll(second, [](const AccountRow&) { return Accepted(); }),
                  (std::vector<std::string>{"bob"}));
    }
    EXPECT_EQ(passwords["bob"], bob);
    EXPECT_EQ(Read("generated.csv"),
              "account,password\r\nalice," + alice + "\r\nbob," + bob + "\r\n");

    // A new run (another result file) never writes into the file that is there.
    setup.resultFile = PathOf("other-result.csv");
    onServer.clear();
    BulkJob fresh(setup, Counter());
    ASSERT_EQ(fresh.ReadFiles(), BulkFault::kNone);
    ASSERT_EQ(fresh.Check(Listed()), BulkFault::kNone);
    EXPECT_EQ(fresh.Start(), BulkFault::kGeneratedFileExists);
}

// The console names the result file after the account file: new passwords from the file an
// import ran from would find every row done by the import, and send nothing.
TEST_F(BulkJobTest, AResultFileOfTheOtherChangeIsNotResumed) {
    Write("accounts.csv", "account,password\nalice,pw-a\nbob,pw-b\n");
    {
        BulkJob added(Setup(BulkChange::kAdd), Counter());
        ASSERT_EQ(added.ReadFiles(), BulkFault::kNone);
        ASSERT_EQ(added.Check(Listed()), BulkFault::kNone);
        EXPECT_EQ(RunAll(added, [](const AccountRow&) { return Accepted(); }).size(), 2u);
    }
    const std::string result = Read("result.csv");
    onServer = {"alice", "bob"};
    BulkJob changed(Setup(BulkChange::kNewPassword), Counter());
    ASSERT_EQ(changed.ReadFiles(), BulkFault::kNone);
    EXPECT_EQ(changed.Check(Listed()), BulkFault::kResultFileForeign);
    EXPECT_EQ(changed.FaultLine(), 2u);
    EXPECT_EQ(Read("result.csv"), result);

    // A "sending" record without its command, as earlier versions wrote it, or with the start
    // of it, torn by a kill and ended by the next run, still resumes.
    Write("result.csv",
          "row,account,outcome,server_line\r\n2,alice,sending,\r\n3,bob,sending,EU\r\n");
    BulkJob older(Setup(BulkChange::kNewPassword), Counter());
    ASSERT_EQ(older.ReadFiles(), BulkFault::kNone);
    ASSERT_EQ(older.Check(Listed()), BulkFault::kNone);
    EXPECT_EQ(RunAll(older, [](const AccountRow&) { return Accepted(); }),
              (std::vector<std::string>{"alice", "bob"}));
}

// The console and pelorin-admin, or two of either, given one result file at once.
TEST_F(BulkJobTest, ASecondRunWithTheSameResultFileIsRefusedAndSendsNothing) {
    Write("accounts.csv", "account,password\nalice,pw-a\nbob,pw-b\n");
    const auto prepared = [this] {
        auto job = std::make_unique<BulkJob>(Setup(), Counter());
        EXPECT_EQ(job->ReadFiles(), BulkFault::kNone);
        EXPECT_EQ(job->Check(Listed()), BulkFault::kNone);
        return job;
    };
    // Planned before the first run began: started while that run holds the file, and again
    // once it has ended, having sent what this plan would send again.
    std::unique_ptr<BulkJob> late = prepared();
    {
        std::unique_ptr<BulkJob> first = prepared();
        ASSERT_EQ(first->Start(), BulkFault::kNone);
        EXPECT_EQ(late->Start(), BulkFault::kResultFileInUse);
        // Told at once, before the listing.
        BulkJob second(Setup(), Counter());
        EXPECT_EQ(second.ReadFiles(), BulkFault::kResultFileInUse);
        EXPECT_EQ(SendAll(*first, [](const AccountRow&) { return Accepted(); }),
                  (std::vector<std::string>{"alice", "bob"}));
    }
    EXPECT_EQ(late->Start(), BulkFault::kResultFileChanged);
    EXPECT_EQ(Read("result.csv"),
              "row,account,outcome,server_line\r\n2,alice,sending,AUSR\r\n2,alice,done,250 OK\r\n"
              "3,bob,sending,AUSR\r\n3,bob,done,250 OK\r\n");
    // Planned again, it finds everything done.
    EXPECT_TRUE(RunAll(*prepared(), [](const AccountRow&) { return Accepted(); }).empty());
}

// A run cut short while it wrote a generated password resumes with the torn record ended as a
// line no reading takes a password from, and the account gets a password of its own: the torn
// one never went out.
TEST_F(BulkJobTest, ATornLastRecordOfTheGeneratedFileIsEndedAndNotUsed) {
    const std::string earlier = "account,password\r\nalice,Whole-Pass-1\r\n";
    struct Case {
        const char* name;
        std::string torn;
        std::string end;  // what the resumed run puts after it
    };
    const Case cases[] = {
        {"plain", "bob,Half-Pa", ",,cut short\r\n"},
        {"inside quotes", "bob,\"Half,Pa", "\",,cut short\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(PathOf("generated.csv"));
        Write("accounts.csv", "account,password\nalice,\nbob,\n");
        Write("result.csv", "row,account,outcome,server_line\r\n2,alice,done,250 OK\r\n");
        WritePrivate("generated.csv", earlier + c.torn);
        BulkJobSetup setup = Setup();
        setup.generatedFile = PathOf("generated.csv");
        {
            BulkJob resumed(setup, Counter());
            ASSERT_EQ(resumed.ReadFiles(), BulkFault::kNone);
            ASSERT_EQ(resumed.Check(Listed()), BulkFault::kNone);
            EXPECT_EQ(RunAll(resumed, [](const AccountRow&) { return Accepted(); }),
                      (std::vector<std::string>{"bob"}));
        }
        EXPECT_EQ(passwords["bob"].find("Half"), std::string::npos);
        EXPECT_EQ(Read("generated.csv"),
                  earlier + c.torn + c.end + "bob," + passwords["bob"] + "\r\n");
    }
}

#ifndef _WIN32
TEST_F(BulkJobTest, AResumeRefusesAGeneratedFileOthersCanRead) {
    Write("accounts.csv", "account,password\nalice,\nbob,\n");
    const std::string result = "row,account,outcome,server_line\r\n2,alice,done,250 OK\r\n";
    Write("result.csv", result);
    WritePrivate("generated.csv", "account,password\r\nalice,Whole-Pass-1\r\n");
    ASSERT_EQ(::chmod(PathOf("generated.csv").c_str(), 0644), 0);
    BulkJobSetup setup = Setup();
    setup.generatedFile = PathOf("generated.csv");
    BulkJob resumed(setup, Counter());
    ASSERT_EQ(resumed.ReadFiles(), BulkFault::kNone);
    ASSERT_EQ(resumed.Check(Listed()), BulkFault::kNone);
    EXPECT_EQ(resumed.Start(), BulkFault::kGeneratedNotPrivate);
    EXPECT_EQ(resumed.FaultProblem().refusal, FileRefusal::kOpenMode);
    EXPECT_EQ(resumed.FaultProblem().detail, "0644");
    EXPECT_EQ(Read("result.csv"), result);
}

// The file cannot grow past the password of alice: bob's is cut off mid-record.
TEST_F(BulkJobTest, AGeneratedPasswordThatCannotBeWrittenStopsTheRunBeforeItsRow) {
    Write("accounts.csv", "account,password\nalice,\nbob,\n");
    BulkJobSetup setup = Setup();
    setup.generatedFile = PathOf("generated.csv");
    {
        BulkJob job(setup, Counter());
        ASSERT_EQ(job.ReadFiles(), BulkFault::kNone);
        ASSERT_EQ(job.Check(Listed()), BulkFault::kNone);
        ASSERT_EQ(job.Start(), BulkFault::kNone);
        BulkRowTask task;
        std::string password;
        ASSERT_TRUE(job.Next(task));
        ASSERT_EQ(job.PasswordFor(task, password), BulkFault::kNone);
        ASSERT_EQ(job.MarkSending(task), BulkFault::kNone);
        ASSERT_EQ(job.Finish(task, JudgeRow(Accepted(), {}, password)), BulkFault::kNone);
        passwords["alice"] = password;

        struct rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        struct rlimit bound = before;
        bound.rlim_cur = std::filesystem::file_size(PathOf("generated.csv")) + 6;
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &bound), 0);
        ASSERT_TRUE(job.Next(task));
        const BulkFault fault = job.PasswordFor(task, password);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(fault, BulkFault::kGeneratedPasswordUnwritten);
        EXPECT_EQ(job.FaultLine(), 3u);
        EXPECT_EQ(job.FaultAccount(), "bob");
        EXPECT_FALSE(job.FaultReason().empty());
    }
    EXPECT_EQ(Read("result.csv").find("bob"), std::string::npos) << "bob was never sent";
    const std::string cut = Read("generated.csv");
    ASSERT_GE(cut.size(), 6u);
    EXPECT_EQ(cut.substr(cut.size() - 6, 4), "bob,") << cut;

    // The next run ends the torn record and gives bob a whole password.
    onServer = {"alice"};
    {
        BulkJob resumed(setup, Counter());
        ASSERT_EQ(resumed.ReadFiles(), BulkFault::kNone);
        ASSERT_EQ(resumed.Check(Listed()), BulkFault::kNone);
        EXPECT_EQ(RunAll(resumed, [](const AccountRow&) { return Accepted(); }),
                  (std::vector<std::string>{"bob"}));
    }
    EXPECT_EQ(Read("generated.csv"), cut + (EndsInsideQuotes(cut) ? "\"" : "") + ",,cut short\r\n" +
                                         CsvLine({"bob", passwords["bob"]}));
}
#endif

// The torn record stays in the file once ended: a resume stopped before the account's row, and
// then another, must still not take the written part of a password as the account's own.
TEST_F(BulkJobTest, ATornGeneratedPasswordIsNotUsedByAnyLaterResume) {
    const std::string earlier = "account,password\r\nalice,Whole-Pass-1\r\nbob,Half-Pa";
    Write("accounts.csv", "account,password\nalice,\nbob,\n");
    Write("result.csv", "row,account,outcome,server_line\r\n2,alice,done,250 OK\r\n");
    WritePrivate("generated.csv", earlier);
    BulkJobSetup setup = Setup();
    setup.generatedFile = PathOf("generated.csv");
    {
        BulkJob stopped(setup, Counter());  // stopped by the user before its first row
        ASSERT_EQ(stopped.ReadFiles(), BulkFault::kNone);
        ASSERT_EQ(stopped.Check(Listed()), BulkFault::kNone);
        ASSERT_EQ(stopped.Start(), BulkFault::kNone);
    }
    {
        BulkJob resumed(setup, Counter());
        ASSERT_EQ(resumed.ReadFiles(), BulkFault::kNone);
        ASSERT_EQ(resumed.Check(Listed()), BulkFault::kNone);
        EXPECT_EQ(RunAll(resumed, [](const AccountRow&) { return Accepted(); }),
                  (std::vector<std::string>{"bob"}));
    }
    EXPECT_EQ(passwords["bob"].find("Half"), std::string::npos) << passwords["bob"];
    // Given to reset-passwords, the torn line is refused, not set.
    const AccountFile asInput = ReadAccountFile(Read("generated.csv"));
    ASSERT_FALSE(asInput.issues.empty());
    EXPECT_EQ(asInput.issues.front().line, 3u);
}

// A resumed run named another file of the user's, private as it should be: passwords are not
// added to it.
TEST_F(BulkJobTest, AResumeAddsPasswordsOnlyToAFileOfGeneratedPasswords) {
    Write("accounts.csv", "account,password\nalice,\nbob,\n");
    const std::string result = "row,account,outcome,server_line\r\n2,alice,done,250 OK\r\n";
    Write("result.csv", result);
    BulkJobSetup setup = Setup();
    setup.generatedFile = PathOf("generated.csv");
    for (const std::string other :
         {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1r\n",
          "machine example.net login alice password x", "account,password,note\r\n"}) {
        SCOPED_TRACE(other);
        std::filesystem::remove(PathOf("generated.csv"));
        WritePrivate("generated.csv", other);
        {
            BulkJob resumed(setup, Counter());
            ASSERT_EQ(resumed.ReadFiles(), BulkFault::kNone);
            ASSERT_EQ(resumed.Check(Listed()), BulkFault::kNone);
            EXPECT_EQ(resumed.Start(), BulkFault::kGeneratedFileUnusable);
            EXPECT_NE(resumed.FaultReason().find("account,password"), std::string::npos)
                << resumed.FaultReason();
        }
        EXPECT_EQ(Read("generated.csv"), other);
        EXPECT_EQ(Read("result.csv"), result);
    }
}

TEST_F(BulkJobTest, FilesThatCannotBeUsedStopTheRunBeforeTheServer) {
    struct Case {
        const char* name;
        std::string accounts;  // empty: no file
        std::string result;    // empty: no file
        BulkFault readFault;
        BulkFault checkFault;
    };
    const std::string header = "row,account,outcome,server_line\r\n";
    const Case cases[] = {
        {"no account file", "", "", BulkFault::kAccountFileMissing, BulkFault::kNone},
        {"wrong header", "name,password\nalice,pw\n", "", BulkFault::kAccountFileShape,
         BulkFault::kNone},
        {"header only", "account,password\n", "", BulkFault::kAccountFileEmpty, BulkFault::kNone},
        {"result file of another kind", "account,password\nalice,pw\n", "a,b\n1,2\n",
         BulkFault::kNone, BulkFault::kResultFileNotResult},
        {"result file of another account file", "account,password\nalice,pw\n",
         header + "2,zed,done,250 OK\r\n", BulkFault::kNone, BulkFault::kResultFileForeign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(PathOf("accounts.csv"));
        std::filesystem::remove(PathOf("result.csv"));
        if (!c.accounts.empty()) Write("accounts.csv", c.accounts);
        if (!c.result.empty()) Write("result.csv", c.result);
        BulkJob job(Setup(), Counter());
        EXPECT_EQ(job.ReadFiles(), c.readFault);
        if (c.readFault != BulkFault::kNone) continue;
        EXPECT_EQ(job.Check(Listed()), c.checkFault);
    }
    // Every line that breaks the file's shape is named.
    Write("accounts.csv", "account,password\nalice,pw,extra\nbob,pw\ncarol\n");
    BulkJob job(Setup(), Counter());
    ASSERT_EQ(job.ReadFiles(), BulkFault::kAccountFileShape);
    ASSERT_EQ(job.FileIssues().size(), 2u);
    EXPECT_EQ(job.FileIssues()[0].line, 2u);
    EXPECT_EQ(job.FileIssues()[1].line, 4u);
}

TEST(RowOutcomeTest, WhatARowsDialogueCameTo) {
    struct Case {
        const char* name;
        RowDialogue dialogue;
        RowOutcome outcome;
        std::string serverLine;
        bool stops;
    };
    const Case cases[] = {
        {"accepted",
         {true, 250, "250 OK", 250, "250 OK", false},
         RowOutcome::kDone,
         "250 OK",
         false},
        {"accepted, farewell refused",
         {true, 250, "250 OK", 500, "500 bye?", false},
         RowOutcome::kDone,
         "250 OK",
         false},
        {"command refused",
         {true, 550, "550 exists", 550, "550 exists", false},
         RowOutcome::kRefused,
         "550 exists",
         false},
        {"account name refused",
         {false, std::nullopt, {}, 501, "501 bad name", true},
         RowOutcome::kRefused,
         "501 bad name",
         false},
        {"admin password refused",
         {false, std::nullopt, {}, 535, "535 no", false},
         RowOutcome::kNotSent,
         "why",
         true},
        {"sent, no reply",
         {true, std::nullopt, {}, 334, "334", true},
         RowOutcome::kUncertain,
         "why",
         true},
        {"never connected", {}, RowOutcome::kNotSent, "why", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowVerdict verdict = JudgeRow(c.dialogue, "why", "pw");
        EXPECT_EQ(verdict.outcome, c.outcome);
        EXPECT_EQ(verdict.serverLine, c.serverLine);
        EXPECT_EQ(verdict.stopsRun, c.stops);
    }
}

// A server may quote the password it was given; the line is kept and shown without it, in
// any form the server could give it back.
TEST(RowOutcomeTest, APasswordTheServerQuotesIsMasked) {
    struct Case {
        const char* name;
        RowDialogue dialogue;
        std::string password;
        std::string serverLine;
    };
    const Case cases[] = {
        {"as typed, more than once",
         {true, 550, "550 password Ab3x9 too weak (Ab3x9Ab3x9)", 550, "", false},
         "Ab3x9",
         "550 password ******** too weak (****************)"},
        {"as it went on the wire (base64)",
         {true, 550, "550 QWIzeDk= rejected", 550, "", false},
         "Ab3x9",
         "550 ******** rejected"},
        {"with its controls made visible, before the command",
         {false, std::nullopt, {}, 501, "501 \\x01pw\\x01 refused", true},
         "\x01pw\x01",
         "501 ******** refused"},
        {"not in the line", {true, 250, "250 OK", 250, "", false}, "Ab3x9", "250 OK"},
        {"no password", {true, 550, "550 no", 550, "", false}, "", "550 no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JudgeRow(c.dialogue, "why", c.password).serverLine, c.serverLine);
    }
    // A reason of the caller's own is masked as well.
    EXPECT_EQ(
        JudgeRow({true, std::nullopt, {}, 0, "", false}, "lost after Ab3x9", "Ab3x9").serverLine,
        "lost after ********");
}

TEST(RowOutcomeTest, TheSessionsLinesTellWhereTheCommandGot) {
    RowDialogue dialogue;
    const auto line = [&dialogue](SessionLine::Kind kind, DialogueStage stage,
                                  std::optional<int> code, const char* text) {
        SessionLine l;
        l.kind = kind;
        l.stage = stage;
        l.code = code;
        FollowRowLine(dialogue, l, text);
    };
    using K = SessionLine::Kind;
    line(K::kReceived, DialogueStage::kAusrAccount, 334, "334 account?");
    line(K::kSent, DialogueStage::kAusrPassword, std::nullopt, "********");
    EXPECT_FALSE(dialogue.commandSent);
    line(K::kReceived, DialogueStage::kAusrPassword, 334, "334 password?");
    EXPECT_TRUE(dialogue.lastReplyToValue);
    line(K::kSent, DialogueStage::kCommandDone, std::nullopt, "********");
    EXPECT_TRUE(dialogue.commandSent);
    line(K::kReceived, DialogueStage::kCommandDone, 250, "250 added");
    EXPECT_EQ(dialogue.commandReplyCode, 250);
    EXPECT_EQ(dialogue.commandReply, "250 added");
    line(K::kReceived, DialogueStage::kAfterQuit, 500, "500 what");
    EXPECT_EQ(dialogue.commandReplyCode, 250) << "the farewell's reply is not the command's";
    EXPECT_FALSE(dialogue.lastReplyToValue);
}

TEST(ResultFileLeadTest, HeaderForANewFileAndALineEndAfterATornRecord) {
    EXPECT_EQ(ResultFileLead(""), "row,account,outcome,server_line\r\n");
    EXPECT_EQ(ResultFileLead("row,account,outcome,server_line\r\n2,a,sending,\r\n"), "");
    EXPECT_EQ(ResultFileLead("row,account,outcome,server_line\r\n2,a,sen"), "\r\n");
    // Torn inside a quoted field, even right after a line break there: the quote is closed.
    EXPECT_EQ(ResultFileLead("row,account,outcome,server_line\r\n2,a,refused,\"550 a,"), "\"\r\n");
    EXPECT_EQ(ResultFileLead("row,account,outcome,server_line\r\n2,a,refused,\"550\r\n"), "\"\r\n");
    EXPECT_EQ(ResultFileLead("row,account,outcome,server_line\r\n2,a,refused,\"550 \"\"\""),
              "\r\n");
}

}  // namespace
}  // namespace pelorin::testing
