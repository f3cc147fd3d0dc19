#include "secret_source.h"

#include "core/password_file.h"

namespace pelorin::admin {

namespace {

constexpr int kPromptAttempts = 3;

SecretResult Refused(std::string error) {
    SecretResult result;
    result.error = std::move(error);
    return result;
}

SecretResult Accepted(std::string value, const SecretRequest& request) {
    if (value.empty()) return Refused("the " + request.label + " is empty");
    SecretResult result;
    result.value = std::move(value);
    return result;
}

SecretResult FromTerminal(const SecretRequest& request, const SecretChannels& channels) {
    std::string prompt = request.label;
    prompt[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(prompt[0])));
    for (int attempt = 0; attempt < kPromptAttempts; ++attempt) {
        std::optional<std::string> first = channels.promptHidden(prompt + ": ");
        if (!first) {
            return Refused("the " + request.label +
                           " is needed and there is no terminal to ask for it (use a file or " +
                           "a variable)");
        }
        if (!request.confirm) return Accepted(*first, request);
        std::optional<std::string> second = channels.promptHidden("Retype " + request.label + ": ");
        if (!second) return Refused("the " + request.label + " was not confirmed");
        if (*first == *second) return Accepted(*first, request);
        channels.tell("The two entries of the " + request.label + " do not match; try again.");
    }
    return Refused("the two entries of the " + request.label + " did not match");
}

}  // namespace

SecretResult ObtainSecret(const SecretRequest& request, const SecretChannels& channels) {
    switch (request.origin.kind) {
        case SecretOrigin::Kind::kFile: {
            std::string content;
            if (!channels.readFile(request.origin.source, content)) {
                return Refused("cannot read the " + request.label + " file " +
                               request.origin.source);
            }
            return Accepted(PasswordFromFileContent(std::move(content)), request);
        }
        case SecretOrigin::Kind::kEnvironment: {
            std::optional<std::string> value = channels.environment(request.origin.source);
            if (!value) {
                return Refused("the variable " + request.origin.source + " for the " +
                               request.label + " is not set");
            }
            return Accepted(std::move(*value), request);
        }
        case SecretOrigin::Kind::kPrompt:
            break;
    }
    return FromTerminal(request, channels);
}

}  // namespace pelorin::admin
