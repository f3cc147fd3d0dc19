/*
 * Obtains one password from the origin the options name: a file, an environment variable, or
 * hidden terminal prompts. Each read failure maps to its own message. Every value found goes
 * through Accepted, which refuses an empty one. All system access goes through SecretChannels, so
 * these rules run with whatever channels the caller supplies.
 */
#include "secret_source.h"

#include <cctype>

#include "core/password_file.h"

namespace pelorin::admin {

namespace {

constexpr int kPromptAttempts = 3;

SecretResult Refused(std::string error) {
    SecretResult result;
    result.error = std::move(error);
    return result;
}

SecretResult Accepted(std::string value, const SecretRequest& request, const Messages& texts) {
    // A variable that is set but empty, an empty file result or an empty entry is refused here,
    // not earlier.
    if (value.empty()) return Refused(texts(Text::kSecretEmpty, {request.label}));
    SecretResult result;
    result.value = std::move(value);
    return result;
}

SecretResult FromTerminal(const SecretRequest& request, const SecretChannels& channels,
                          const Messages& texts) {
    // A prompt begins a sentence; other texts use the label inside one.
    std::string label = request.label;
    label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
    // With confirm, each attempt asks twice; a mismatch is told and asked again, and three
    // mismatches refuse the password. Without confirm, the first answer decides at once, even when
    // it is empty.
    for (int attempt = 0; attempt < kPromptAttempts; ++attempt) {
        std::optional<std::string> first = channels.promptHidden(texts(Text::kPrompt, {label}));
        // No terminal, or ended input at the first prompt, means the secret could not be asked for
        // at all.
        if (!first) return Refused(texts(Text::kNoTerminalForSecret, {request.label}));
        if (!request.confirm) return Accepted(*first, request, texts);
        std::optional<std::string> second =
            channels.promptHidden(texts(Text::kRetypePrompt, {request.label}));
        // Input ending at the second prompt refuses rather than retrying.
        if (!second) return Refused(texts(Text::kSecretNotConfirmed, {request.label}));
        if (*first == *second) return Accepted(*first, request, texts);
        channels.tell(texts(Text::kEntriesDiffer, {request.label}));
    }
    return Refused(texts(Text::kEntriesDidNotMatch, {request.label}));
}

}  // namespace

SecretResult ObtainSecret(const SecretRequest& request, const SecretChannels& channels,
                          const Messages& texts) {
    switch (request.origin.kind) {
        case SecretOrigin::Kind::kFile: {
            std::string content;
            switch (channels.readFile(request.origin.source, content)) {
                case PasswordFileRead::kRead:
                    break;
                case PasswordFileRead::kCannotOpen:
                    return Refused(
                        texts(Text::kSecretFileUnreadable, {request.label, request.origin.source}));
                case PasswordFileRead::kNotRegularFile:
                    return Refused(
                        texts(Text::kSecretFileNotRegular, {request.label, request.origin.source}));
                case PasswordFileRead::kTooLarge:
                    return Refused(texts(Text::kSecretFileTooLarge,
                                         {request.label, request.origin.source,
                                          std::to_string(kMaxPasswordFileBytes)}));
            }
            // The file's content goes through PasswordFromFileContent before the empty check.
            return Accepted(PasswordFromFileContent(std::move(content)), request, texts);
        }
        case SecretOrigin::Kind::kEnvironment: {
            std::optional<std::string> value = channels.environment(request.origin.source);
            if (!value) {
                return Refused(
                    texts(Text::kSecretVariableUnset, {request.origin.source, request.label}));
            }
            return Accepted(std::move(*value), request, texts);
        }
        case SecretOrigin::Kind::kPrompt:
            break;
    }
    return FromTerminal(request, channels, texts);
}

}  // namespace pelorin::admin
