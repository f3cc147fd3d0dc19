// Every administration command against the running server: its happy path and its refusals.
#include <crypt.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/refserver_fixture.h"

namespace pelorin::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Starts a reference server before each test and checks each command through both the raw line
// client and the Admin helper.
class CommandsTest : public RefServerTest {
protected:
    void SetUp() override {
        RefServerTest::SetUp();
        ASSERT_TRUE(StartServer());
    }

    // The stored hash of an account, read from the data file.
    std::string StoredHash(const std::string& name) {
        // Reads the data file directly, so these tests see exactly what the server persisted.
        const std::string store = ReadFileText(DataFolder() / "refserver.db");
        // The name is matched with the blank before it and the line end after it, so the hash is
        // the blank-separated field just before.
        const std::string tail = " " + name + "\n";
        const auto end = store.find(tail);
        if (end == std::string::npos) return {};
        // Searching backwards from the blank before the name finds the blank before the hash. For
        // example, in "x $y$abc bob\n" the hash is "$y$abc".
        const auto start = store.rfind(' ', end - 1);
        return store.substr(start + 1, end - start - 1);
    }
};

bool HashMatches(const std::string& password, const std::string& hash) {
    crypt_data work{};
    // crypt_r hashes the password with the salt and parameters taken from the stored hash; it
    // returns null on failure, which counts as no match.
    const char* result = crypt_r(password.c_str(), hash.c_str(), &work);
    return result != nullptr && hash == result;
}

TEST_F(CommandsTest, ProbeIsGreetedAnsweredAndClosedOnQuit) {
    LineClient client = Connect();
    EXPECT_EQ(client.Ask("HELO console-host").code, 250);
    EXPECT_EQ(client.Ask("EHLO console-host").code, 250);
    EXPECT_EQ(client.Ask("NOOP").code, 250);
    const Reply bye = client.Ask("QUIT");
    EXPECT_EQ(bye.code, 221);
    EXPECT_EQ(bye.lines.size(), 1u);
    EXPECT_TRUE(client.WaitForClose());
}

TEST_F(CommandsTest, NoneAcceptsTheAdminPasswordAndRefusesAnother) {
    const CommandRun good = Admin("NONE");
    // The five replies are the greeting, HELO, ADMN, the password and the keyword; QUIT's reply is
    // kept separately.
    ASSERT_EQ(good.replies.size(), 5u);  // 220, 250, 334, 334, 250
    EXPECT_EQ(good.replies[2].code, 334);
    EXPECT_EQ(good.replies[3].code, 334);
    EXPECT_EQ(good.Final().code, 250);
    EXPECT_EQ(good.quitReply.code, 221);

    const CommandRun bad = Admin("NONE", {}, "not the password");
    EXPECT_EQ(bad.Final().code, 535);
    // A refusal at the password ends the exchange there, one reply short of a good run.
    EXPECT_EQ(bad.replies.size(), 4u);  // the keyword is never asked for

    // Case counts in passwords, and so does every byte of it.
    EXPECT_EQ(Admin("NONE", {}, "adm1n pass").Final().code, 535);
    // A single appended line feed is enough to change the password.
    EXPECT_EQ(Admin("NONE", {}, std::string(kAdminPassword) + "\n").Final().code, 535);
    EXPECT_EQ(Admin("NONE", {}, "").Final().code, 535);
}

TEST_F(CommandsTest, AfterAWrongPasswordTheConnectionStaysUsableUntilTheThirdFailure) {
    LineClient client = Connect();
    ASSERT_EQ(client.Ask("HELO x").code, 250);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        ASSERT_EQ(client.Ask("ADMN").code, 334);
        EXPECT_EQ(client.Ask(Base64("wrong")).code, 535);
    }
    // Still open and back at the start of a command: the right password works.
    ASSERT_EQ(client.Ask("ADMN").code, 334);
    ASSERT_EQ(client.Ask(Base64(kAdminPassword)).code, 334);
    EXPECT_EQ(client.Ask(Base64("NONE")).code, 250);

    // A success in between does not reset the count: this third failure on the connection closes
    // it.
    ASSERT_EQ(client.Ask("ADMN").code, 334);
    EXPECT_EQ(client.Ask(Base64("wrong")).code, 535);
    EXPECT_TRUE(client.WaitForClose());
}

TEST_F(CommandsTest, AddAccountThenRefuseTheSameName) {
    const CommandRun added = Admin("AUSR", {"alice", "alice-pw"});
    // Two argument lines add two 334 prompts to the five-step exchange.
    ASSERT_EQ(added.replies.size(), 7u);  // 220 250 334 334 334 334 250
    EXPECT_EQ(added.Final().code, 250);
    EXPECT_EQ(added.quitReply.code, 221);

    EXPECT_EQ(Admin("AUSR", {"alice", "other"}).Final().code, 550);
    EXPECT_THAT(Accounts(), ElementsAre("alice"));
    EXPECT_TRUE(HashMatches("alice-pw", StoredHash("alice")));
}

TEST_F(CommandsTest, EditAccountSetsItsPasswordAndRefusesAMissingOne) {
    ASSERT_EQ(Admin("AUSR", {"bob", "first"}).Final().code, 250);
    const std::string before = StoredHash("bob");

    EXPECT_EQ(Admin("EUSR", {"bob", "second"}).Final().code, 250);
    const std::string after = StoredHash("bob");
    EXPECT_NE(after, before);
    EXPECT_TRUE(HashMatches("second", after));
    EXPECT_FALSE(HashMatches("first", after));

    EXPECT_EQ(Admin("EUSR", {"nobody", "x"}).Final().code, 550);
    EXPECT_THAT(Accounts(), ElementsAre("bob"));
}

TEST_F(CommandsTest, DeleteAccountAndRefuseAMissingOne) {
    ASSERT_EQ(Admin("AUSR", {"carol", "pw"}).Final().code, 250);
    const CommandRun deleted = Admin("DUSR", {"carol"});
    ASSERT_EQ(deleted.replies.size(), 6u);  // one argument line only
    EXPECT_EQ(deleted.Final().code, 250);
    EXPECT_EQ(Admin("DUSR", {"carol"}).Final().code, 550);
    EXPECT_THAT(Accounts(), IsEmpty());
}

TEST_F(CommandsTest, ChangeAdminPasswordReplacesTheOldOne) {
    const CommandRun changed = Admin("APWD", {"new admin pw"});
    // APWD takes one argument, so it gets the same six replies as DUSR.
    ASSERT_EQ(changed.replies.size(), 6u);
    EXPECT_EQ(changed.Final().code, 250);
    EXPECT_EQ(Admin("NONE").Final().code, 535);
    EXPECT_EQ(Admin("NONE", {}, "new admin pw").Final().code, 250);
}

TEST_F(CommandsTest, ListAfterAddsAndDeletesIsInByteOrderWithACount) {
    EXPECT_THAT(Accounts(), IsEmpty());
    for (const char* name : {"mike", "amy", "zed", "Bob"}) {
        ASSERT_EQ(Admin("AUSR", {name, "pw"}).Final().code, 250);
    }
    ASSERT_EQ(Admin("DUSR", {"zed"}).Final().code, 250);
    ASSERT_EQ(Admin("DUSR", {"amy"}).Final().code, 250);
    ASSERT_EQ(Admin("AUSR", {"amy", "pw"}).Final().code, 250);
    // Byte order puts upper case before lower case ('B' is 0x42 and 'a' is 0x61), and a re-added
    // name takes its sorted place rather than the end.
    EXPECT_THAT(Accounts(), ElementsAre("Bob", "amy", "mike"));
    ASSERT_EQ(Admin("DUSR", {"Bob"}).Final().code, 250);
    ASSERT_EQ(Admin("DUSR", {"mike"}).Final().code, 250);
    EXPECT_THAT(Accounts(), ElementsAre("amy"));
}

TEST_F(CommandsTest, KeywordsAreMatchedWithoutRegardToCase) {
    EXPECT_EQ(Admin("ausr", {"dora", "pw"}).Final().code, 250);
    // The listing is a multi-line reply, so each account line carries a hyphen after the code.
    EXPECT_EQ(Admin("Qusr").Final().lines.front(), "250-dora");
    EXPECT_EQ(Admin("nOnE").Final().code, 250);
}

TEST_F(CommandsTest, UnknownKeywordsAreRefused) {
    for (const char* keyword : {"TEST", "XUSR", "AUS", "AUSRX", ""}) {
        const CommandRun run = Admin(keyword, {"a", "b"});
        // Any 5xx code counts, since only the refusal and its place matter.
        EXPECT_EQ(run.Final().code / 100, 5) << keyword;
        // Five replies means the refusal came at the keyword, so the two argument lines were never
        // asked for.
        EXPECT_EQ(run.replies.size(), 5u) << keyword;  // refused at the keyword itself
    }
}

// Code page 950 names travel as bytes and come back unchanged, including a double-byte
// character whose second byte is a backslash (0xB3 0x5C).
TEST_F(CommandsTest, Cp950NamesAreStoredAndListedAsBytes) {
    const std::string chinese = "\xA4\xA4\xA4\xE5";
    const std::string backslashTrail = "\xB3\x5C";
    ASSERT_EQ(Admin("AUSR", {chinese, "\xB1\x4B\xBD\x58"}).Final().code, 250);
    ASSERT_EQ(Admin("AUSR", {backslashTrail, "pw"}).Final().code, 250);
    EXPECT_THAT(Accounts(), ElementsAre(chinese, backslashTrail));
    EXPECT_TRUE(HashMatches("\xB1\x4B\xBD\x58", StoredHash(chinese)));
    EXPECT_EQ(Admin("DUSR", {backslashTrail}).Final().code, 250);
    EXPECT_THAT(Accounts(), ElementsAre(chinese));
}

TEST_F(CommandsTest, AccountNamesAreChecked) {
    struct Case {
        std::string name;
        int code;
    };
    // Names longer than 64 bytes, empty names, and names holding control bytes, including DEL, get
    // 553; blanks are allowed, even a name made only of blanks.
    const std::vector<Case> cases = {
        {"", 553},
        {"tab\there", 553},
        {std::string("nul\0byte", 8), 553},
        {"del\x7F", 553},
        {"esc\x1B", 553},
        {std::string(65, 'a'), 553},
        {std::string(64, 'a'), 250},
        {"with blank", 250},
        {"   ", 250},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Admin("AUSR", {c.name, "pw"}).Final().code, c.code) << c.name;
    }
    // An overlong name gets 553 here too, rather than 550, even though no such account exists.
    for (const char* keyword : {"EUSR", "DUSR"}) {
        EXPECT_EQ(Admin(keyword, {std::string(65, 'a'), "pw"}).Final().code, 553) << keyword;
    }
    // A blank (0x20) sorts before any letter.
    EXPECT_THAT(Accounts(), ElementsAre("   ", std::string(64, 'a'), "with blank"));
}

TEST_F(CommandsTest, EmptyPasswordsAndNulBytesAreRefused) {
    // An empty password and one with a NUL byte both get 554 and leave nothing stored.
    EXPECT_EQ(Admin("AUSR", {"erin", ""}).Final().code, 554);
    EXPECT_EQ(Admin("AUSR", {"erin", std::string("a\0b", 3)}).Final().code, 554);
    EXPECT_THAT(Accounts(), IsEmpty());
    ASSERT_EQ(Admin("AUSR", {"erin", "pw"}).Final().code, 250);
    EXPECT_EQ(Admin("EUSR", {"erin", ""}).Final().code, 554);
    // The refused APWD leaves the admin password as it was, which the NONE below confirms.
    EXPECT_EQ(Admin("APWD", {""}).Final().code, 554);
    EXPECT_EQ(Admin("NONE").Final().code, 250);
}

TEST_F(CommandsTest, PasswordsAreStoredOnlyAsSaltedYescryptHashes) {
    ASSERT_EQ(Admin("AUSR", {"frank", "same-password"}).Final().code, 250);
    ASSERT_EQ(Admin("AUSR", {"grace", "same-password"}).Final().code, 250);
    const std::string store = ReadFileText(DataFolder() / "refserver.db");
    EXPECT_EQ(store.find("same-password"), std::string::npos);
    EXPECT_EQ(store.find(kAdminPassword), std::string::npos);
    const std::string frank = StoredHash("frank");
    // A "$y$" prefix marks a yescrypt hash.
    EXPECT_EQ(frank.substr(0, 3), "$y$");
    // The same password gives two different hashes, which shows that each hash carries its own
    // salt.
    EXPECT_NE(frank, StoredHash("grace"));  // salted
    EXPECT_TRUE(HashMatches("same-password", frank));
}

TEST_F(CommandsTest, AdmnNeedsHeloFirst) {
    LineClient client = Connect();
    // ADMN before HELO gets 503, and the connection stays usable for the lower-case commands that
    // follow.
    EXPECT_EQ(client.Ask("ADMN").code, 503);
    EXPECT_EQ(client.Ask("helo x").code, 250);
    EXPECT_EQ(client.Ask("admn").code, 334);
}

}  // namespace
}  // namespace pelorin::testing
