#pragma once

#include <windows.h>

#include <string>

namespace pelorin::win {

// An open registry key, closed when the owner goes.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool OpenForReading(HKEY root, const std::wstring& path);
    // Creates the key when it is missing.
    bool OpenForWriting(HKEY root, const std::wstring& path);
    HKEY Get() const { return key; }

private:
    void Close();
    HKEY key = nullptr;
};

}  // namespace pelorin::win
