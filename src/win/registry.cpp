#include "win/registry.h"

namespace pelorin::win {

RegistryKey::~RegistryKey() {
    Close();
}

void RegistryKey::Close() {
    if (key) ::RegCloseKey(key);
    key = nullptr;
}

bool RegistryKey::OpenForReading(HKEY root, const std::wstring& path) {
    Close();
    return ::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
}

bool RegistryKey::OpenForWriting(HKEY root, const std::wstring& path) {
    Close();
    return ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                             nullptr, &key, nullptr) == ERROR_SUCCESS;
}

}  // namespace pelorin::win
