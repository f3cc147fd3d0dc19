// The server's log, and VLOG, which mails it as a message file into the outbox.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "server/refserver_fixture.h"

namespace pelorin::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class LogTest : public RefServerTest {
protected:
    void SetUp() override {
        RefServerTest::SetUp();
        ASSERT_TRUE(StartServer());
    }

    std::vector<std::filesystem::path> OutboxFiles() const {
        std::vector<std::filesystem::path> files;
        const auto outbox = DataFolder() / "outbox";
        if (!std::filesystem::exists(outbox)) return files;
        for (const auto& entry : std::filesystem::directory_iterator(outbox)) {
            files.push_back(entry.path());
        }
        return files;
    }
};

// True when `text` has the shape of `shape`: "9" a digit, "a" a letter, anything else itself.
bool HasShape(const std::string& text, const std::string& shape) {
    // Lengths must match exactly, so a text that merely starts with the shape is rejected.
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // The cast to unsigned char keeps bytes of 0x80 and above valid for isdigit and isalpha,
        // which take values in unsigned char range.
        const auto c = static_cast<unsigned char>(text[i]);
        const bool ok = shape[i] == '9'   ? std::isdigit(c) != 0
                        : shape[i] == 'a' ? std::isalpha(c) != 0
                                          : text[i] == shape[i];
        if (!ok) return false;
    }
    return true;
}

bool IsRfc5322Date(const std::string& date) {
    const std::string days = "Mon Tue Wed Thu Fri Sat Sun";
    const std::string months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";
    // The form has a fixed width of 31 characters: a weekday, comma, two-digit day, month name,
    // four-digit year, time and a numeric zone, with the zone sign at index 26.
    if (date.size() != 31) return false;
    // The zone sign is copied into the shape so that HasShape passes it, and the next line limits
    // it to '+' or '-'.
    std::string shape = "aaa, 99 aaa 9999 99:99:99 " + date.substr(26, 1) + "9999";
    // The shape already forces three letters at the day and month positions, and every name in
    // these lists is three letters between spaces, so a find hit means a whole name.
    return HasShape(date, shape) && (date[26] == '+' || date[26] == '-') &&
           days.find(date.substr(0, 3)) != std::string::npos &&
           months.find(date.substr(8, 3)) != std::string::npos;
}

// For example "<a@b>": size 5, '@' at index 2, so at > 1 leaves at least one character after '<'
// and at + 2 < 5 leaves one before '>'. Exactly one '@' and no space are allowed.
bool IsMessageId(const std::string& id) {
    const auto at = id.find('@');
    return id.size() > 4 && id.front() == '<' && id.back() == '>' && at != std::string::npos &&
           at > 1 && at + 2 < id.size() && id.find('@', at + 1) == std::string::npos &&
           id.find(' ') == std::string::npos;
}

// crlfOnly turns false once any line ends without "\r\n", including a last line with no newline.
// longestLine is measured without the line ending.
struct Message {
    std::map<std::string, std::string> headers;
    std::string body;
    bool crlfOnly = true;
    std::size_t longestLine = 0;
};

Message ParseMessage(const std::string& text) {
    Message message;
    std::size_t at = 0;
    bool inBody = false;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        // An empty segment, or a last segment that runs to the end of text, has no '\r' before its
        // end, so either one clears crlfOnly.
        if (stop == at || text[stop - 1] != '\r') message.crlfOnly = false;
        // One character is cut as the assumed '\r'. When it was not a '\r', crlfOnly has already
        // been cleared on the line above.
        const std::string line = text.substr(at, stop == at ? 0 : stop - at - 1);
        message.longestLine = std::max(message.longestLine, line.size());
        at = stop + 1;
        if (inBody) {
            message.body += line + "\n";
        } else if (line.empty()) {
            inBody = true;
        } else {
            const auto colon = line.find(": ");
            // Headers are split at the first ": ", and a name that appears twice keeps its last
            // value.
            message.headers[line.substr(0, colon)] = line.substr(colon + 2);
        }
    }
    return message;
}

TEST_F(LogTest, VlogWritesTheLogAsAMessageFile) {
    ASSERT_EQ(Admin("AUSR", {"alice", "secret-of-alice"}).Final().code, 250);
    // A non-ASCII account name. The body check below expects it written as UTF-8.
    ASSERT_EQ(Admin("AUSR", {"\xA4\xA4\xA4\xE5", "pw"}).Final().code, 250);
    const CommandRun run = Admin("VLOG", {"admin@example.test"});
    ASSERT_EQ(run.replies.size(), 6u);
    EXPECT_EQ(run.Final().Last(), "250 Log mailed to admin@example.test");

    const auto files = OutboxFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".eml");
    const Message message = ParseMessage(ReadFileText(files[0]));
    EXPECT_TRUE(message.crlfOnly);
    // 998 is the RFC 5322 limit on a line's characters, not counting CRLF.
    EXPECT_LE(message.longestLine, 998u);

    EXPECT_TRUE(IsRfc5322Date(message.headers.at("Date"))) << message.headers.at("Date");
    EXPECT_THAT(message.headers.at("From"), HasSubstr("@"));
    EXPECT_EQ(message.headers.at("To"), "<admin@example.test>");
    EXPECT_FALSE(message.headers.at("Subject").empty());
    EXPECT_TRUE(IsMessageId(message.headers.at("Message-ID"))) << message.headers.at("Message-ID");
    EXPECT_EQ(message.headers.at("MIME-Version"), "1.0");
    EXPECT_EQ(message.headers.at("Content-Type"), "text/plain; charset=utf-8");

    // The body is the log: connections and commands, the code page 950 name as UTF-8.
    EXPECT_THAT(message.body, HasSubstr("connected: 220"));
    EXPECT_THAT(message.body, HasSubstr("AUSR account=alice: 250"));
    EXPECT_THAT(message.body, HasSubstr("AUSR account=\xE4\xB8\xAD\xE6\x96\x87: 250"));
    // The account's password is given to AUSR above but must not reach the mailed log.
    EXPECT_THAT(message.body, Not(HasSubstr("secret-of-alice")));

    // A second one is a second file.
    ASSERT_EQ(Admin("VLOG", {"admin@example.test"}).Final().code, 250);
    // Each VLOG adds its own file and leaves earlier ones in place.
    EXPECT_EQ(OutboxFiles().size(), 2u);
}

TEST_F(LogTest, VlogRefusesBadRecipients) {
    for (const std::string address :
         {"", "nobody", "a@", "@b", "a b@c", "a@b@c", "<a@b>", "a@b\x01", "\xA4\xA4@b"}) {
        // Each malformed address, including an empty one, a bracketed one and non-ASCII bytes,
        // gets 553.
        EXPECT_EQ(Admin("VLOG", {address}).Final().code, 553) << address;
    }
    // No refused VLOG writes anything, so the outbox is either missing or empty, and OutboxFiles
    // returns no entries in both cases.
    EXPECT_TRUE(OutboxFiles().empty());
    // What the console builds from a bare name and the server address is accepted.
    EXPECT_EQ(Admin("VLOG", {"postmaster@127.0.0.1"}).Final().code, 250);
}

// One line per connection and per command, with time and peer, and never a password, not
// even in base64.
TEST_F(LogTest, TheLogNamesConnectionsAndCommandsButNoPassword) {
    const std::vector<std::string> secrets = {"account-secret-1", "account-secret-2",
                                              "new-admin-secret", "wrong-admin-guess"};
    ASSERT_EQ(Admin("AUSR", {"bob", secrets[0]}).Final().code, 250);
    ASSERT_EQ(Admin("EUSR", {"bob", secrets[1]}).Final().code, 250);
    ASSERT_EQ(Admin("NONE", {}, secrets[3]).Final().code, 535);
    ASSERT_EQ(Admin("APWD", {secrets[2]}).Final().code, 250);

    const std::string log = ReadFileText(DataFolder() / "refserver.log");
    // "<UTC time> <peer> <text>" for the lines about clients.
    const std::string timeShape = "9999-99-99T99:99:99.999Z";
    const std::string peerStart = " 127.0.0.1:";
    std::vector<std::string> texts;
    std::size_t at = 0;
    while (at < log.size()) {
        const std::size_t end = log.find('\n', at);
        const std::string entry = log.substr(at, end - at);
        at = end + 1;
        // Every line of the log must start with the time stamp, not only the lines about clients.
        // A line without one is reported and skipped, and parsing goes on.
        if (!HasShape(entry.substr(0, timeShape.size()), timeShape)) {
            ADD_FAILURE() << "no time stamp: " << entry;
            continue;
        }
        if (entry.compare(timeShape.size(), peerStart.size(), peerStart) != 0) continue;
        // The peer's port ends at the next space, and the text after that space is what the checks
        // below compare whole.
        const std::size_t blank = entry.find(' ', timeShape.size() + peerStart.size());
        if (blank != std::string::npos) texts.push_back(entry.substr(blank + 1));
    }
    const auto has = [&](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(has("connected: 220"));
    EXPECT_TRUE(has("AUSR account=bob: 250"));
    EXPECT_TRUE(has("EUSR account=bob: 250"));
    EXPECT_TRUE(has("admin password refused: 535"));
    EXPECT_TRUE(has("APWD: 250"));
    EXPECT_TRUE(has("disconnected: quit"));

    // All four secrets and the fixture's admin password are checked, each in plain form and in
    // base64, against both the log file and the server's standard error.
    for (const std::string& secret :
         {secrets[0], secrets[1], secrets[2], secrets[3], std::string(kAdminPassword)}) {
        for (const std::string& form : {secret, Base64(secret)}) {
            EXPECT_THAT(log, Not(HasSubstr(form)));
            EXPECT_THAT(Server().Errors(), Not(HasSubstr(form)));
        }
    }
}

}  // namespace
}  // namespace pelorin::testing
