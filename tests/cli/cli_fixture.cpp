/*
 * Helpers and a fixture that run the admin program at ADMIN_PATH against a live reference server.
 * Every run goes through AdminRaw, which starts it with CleanEnvironment's variables and appends
 * both its streams to the transcript. TearDown then requires that FindSecret finds no password,
 * plain or base64, anywhere in that transcript. SetUp stops a test whose server is not running.
 */
#include "cli/cli_fixture.h"

#include "protocol/base64_codec.h"

namespace pelorin::testing {

namespace {

std::string Base64(const std::string& text) {
    Base64Codec codec;
    codec.EncodeString(text.c_str());
    return codec.GetText();
}

}  // namespace

// Each listed variable is removed, while extra entries replace a listed one of the same name or
// add new ones; for example, {{"LANG", "C"}} would set LANG instead of removing it.
EnvironmentChanges CleanEnvironment(const EnvironmentChanges& extra) {
    EnvironmentChanges environment = {
        {"PELORIN_SERVER", std::nullopt}, {"NO_COLOR", std::nullopt}, {"COLORTERM", std::nullopt},
        {"LC_ALL", std::nullopt},         {"LC_MESSAGES", std::nullopt}, {"LANG", std::nullopt}};
    for (const auto& [name, value] : extra) environment[name] = value;
    return environment;
}

// Checks each secret as plain text, then as base64, and returns the first form found; the empty
// string means none, which is what TearDown expects.
std::string FindSecret(const std::string& transcript) {
    for (const std::string& secret : {kAdminPassword, kAccountPassword, kNewAdminPassword}) {
        for (const std::string& form : {secret, Base64(secret)}) {
            if (transcript.find(form) != std::string::npos) return form;
        }
    }
    return {};
}

// Example: "a\n\nb\n" gives "a", "", "b": an empty line inside is kept, the piece after the last
// newline is dropped, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void CliServerTest::SetUp() {
    ASSERT_TRUE(server.Running()) << server.Log();
}

void CliServerTest::TearDown() {
    EXPECT_EQ(FindSecret(transcript), "") << "a secret was printed:\n" << transcript;
}

ChildResult CliServerTest::Admin(const std::vector<std::string>& arguments,
                                 const EnvironmentChanges& environment) {
    std::vector<std::string> all = Connection();
    all.insert(all.end(), arguments.begin(), arguments.end());
    return AdminRaw(all, environment);
}

ChildResult CliServerTest::AdminRaw(const std::vector<std::string>& arguments,
                                    const EnvironmentChanges& environment) {
    ChildResult result = RunToEnd(ADMIN_PATH, arguments, CleanEnvironment(environment));
    transcript += result.out + result.err;
    return result;
}

std::vector<std::string> CliServerTest::Connection() const {
    return {"--server", server.Host(), "--port", std::to_string(server.Port())};
}

// Both password helpers share fileCount, so every file gets a new name (secret-1, secret-2, …);
// the added newline is one that PasswordSourcesFollowTheFileAndVariableRules shows is not part of
// the password.
std::string CliServerTest::AdminPasswordFile(const std::string& password) {
    return files.WriteFile("secret-" + std::to_string(++fileCount), password + "\n");
}

std::string CliServerTest::AccountPasswordFile(const std::string& password) {
    return files.WriteFile("secret-" + std::to_string(++fileCount), password + "\n");
}

}  // namespace pelorin::testing
