/*
 * Strips at most one trailing LF from a password file's content, and a CR just before it.
 */
#include "core/password_file.h"

namespace pelorin {

std::string PasswordFromFileContent(std::string content) {
    if (!content.empty() && content.back() == '\n') {
        content.pop_back();
        if (!content.empty() && content.back() == '\r') content.pop_back();
    }
    return content;
}

}  // namespace pelorin
