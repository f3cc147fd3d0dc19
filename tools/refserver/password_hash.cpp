#include "password_hash.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace pelorin::refserver {
namespace {

constexpr char kYescryptPrefix[] = "$y$";

// crypt_rn keeps its work area in a caller-owned struct; it is large, so it lives on the heap
// and is wiped afterwards because it has held the password.
class CryptWorkArea {
public:
    CryptWorkArea() : data(std::make_unique<crypt_data>()) {}
    CryptWorkArea(const CryptWorkArea&) = delete;
    CryptWorkArea& operator=(const CryptWorkArea&) = delete;
    ~CryptWorkArea() { explicit_bzero(data.get(), sizeof(crypt_data)); }

    // The hash of `password` with `setting`, or nullopt when libcrypt refuses.
    std::optional<std::string> Run(const std::string& password, const char* setting) {
        const char* result = crypt_rn(password.c_str(), setting, data.get(), sizeof(crypt_data));
        if (result == nullptr || result[0] == '*') return std::nullopt;
        return std::string(result);
    }

private:
    std::unique_ptr<crypt_data> data;
};

bool HasNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

}  // namespace

std::optional<std::string> HashPassword(std::string_view password) {
    if (HasNul(password)) return std::nullopt;
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // Count 0 is libcrypt's default cost; a null random source makes it use the OS's.
    if (crypt_gensalt_rn(kYescryptPrefix, 0, nullptr, 0, setting, sizeof setting) == nullptr) {
        return std::nullopt;
    }
    std::string phrase(password);
    CryptWorkArea work;
    auto hash = work.Run(phrase, setting);
    explicit_bzero(phrase.data(), phrase.size());
    return hash;
}

bool PasswordMatches(std::string_view password, const std::string& hash) {
    if (HasNul(password) || !LooksLikePasswordHash(hash)) return false;
    std::string phrase(password);
    CryptWorkArea work;
    const auto computed = work.Run(phrase, hash.c_str());
    explicit_bzero(phrase.data(), phrase.size());
    if (!computed || computed->size() != hash.size()) return false;
    // Constant time, so that the reply's timing tells nothing about how much matched.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < hash.size(); ++i) {
        difference |= static_cast<unsigned char>((*computed)[i] ^ hash[i]);
    }
    return difference == 0;
}

bool LooksLikePasswordHash(std::string_view text) {
    if (text.substr(0, std::strlen(kYescryptPrefix)) != kYescryptPrefix) return false;
    for (const char c : text) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '.' || c == '/' || c == '$';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace pelorin::refserver
