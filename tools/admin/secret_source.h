#pragma once

#include <functional>
#include <optional>
#include <string>

#include "admin_options.h"
#include "core/password_file.h"
#include "messages.h"

namespace pelorin::admin {

// The ways a password can reach the program, kept apart so the rules below are plain code.
struct SecretChannels {
    std::function<PasswordFileRead(const std::string& path, std::string& content)> readFile;
    std::function<std::optional<std::string>(const std::string& name)> environment;
    // Asks on the terminal without echo; nullopt when there is no terminal or input ended.
    std::function<std::optional<std::string>(const std::string& prompt)> promptHidden;
    // Messages for the person at the terminal (mismatch notes).
    std::function<void(const std::string& text)> tell;
};

struct SecretRequest {
    SecretOrigin origin;
    // How the password is called in prompts and messages, e.g. "admin password", in the
    // language of texts.
    std::string label;
    // New passwords are typed twice when they come from the terminal.
    bool confirm = false;
};

struct SecretResult {
    std::optional<std::string> value;
    std::string error;
};

// Fetches one password from its file, variable or the terminal. Refuses an empty password,
// as the console's dialogs do.
SecretResult ObtainSecret(const SecretRequest& request, const SecretChannels& channels,
                          const Messages& texts);

}  // namespace pelorin::admin
