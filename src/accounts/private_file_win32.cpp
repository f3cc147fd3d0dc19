#include "accounts/private_file.h"

#include <windows.h>

#include <string>
#include <vector>

#include "win/handles.h"
#include "win/text.h"

namespace pelorin {

namespace {

using win::KernelHandle;

std::string LastErrorText() {
    return "error " + std::to_string(::GetLastError());
}

// A DACL with one entry, full access for the user of this process, protected from the folder's
// inherited entries: no other account (Administrators included) is granted anything.
class OwnerOnlySecurity {
public:
    bool Build(std::string& reason) {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
            reason = LastErrorText();
            return false;
        }
        KernelHandle tokenHandle(token);
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        userBuffer.resize(size);
        if (size == 0 || !::GetTokenInformation(token, TokenUser, userBuffer.data(), size, &size)) {
            reason = LastErrorText();
            return false;
        }
        PSID sid = reinterpret_cast<TOKEN_USER*>(userBuffer.data())->User.Sid;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid);
        aclBuffer.resize(aclSize);
        PACL acl = reinterpret_cast<PACL>(aclBuffer.data());
        if (!::InitializeAcl(acl, aclSize, ACL_REVISION) ||
            !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
            !::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
            !::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
            reason = LastErrorText();
            return false;
        }
        attributes.nLength = sizeof attributes;
        attributes.lpSecurityDescriptor = &descriptor;
        attributes.bInheritHandle = FALSE;
        return true;
    }
    SECURITY_ATTRIBUTES* Attributes() { return &attributes; }

private:
    std::vector<unsigned char> userBuffer;
    std::vector<unsigned char> aclBuffer;
    SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES attributes{};
};

}  // namespace

struct PrivateFile::Held {
    KernelHandle file;
};

PrivateFile::PrivateFile(std::unique_ptr<Held> held) : held(std::move(held)) {}
PrivateFile::~PrivateFile() = default;

std::unique_ptr<PrivateFile> PrivateFile::Open(const std::string& path, Opening opening,
                                               std::string& reason) {
    const std::wstring wide = win::Widen(path);
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (opening == Opening::kCreateNew) {
        OwnerOnlySecurity security;
        if (!security.Build(reason)) return nullptr;
        handle = ::CreateFileW(wide.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, 0,
                               security.Attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    } else {
        // The file of the first run keeps the DACL it was made with.
        handle = ::CreateFileW(wide.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        reason = LastErrorText();
        return nullptr;
    }
    auto held = std::make_unique<Held>();
    held->file = KernelHandle(handle);
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        reason = "not a regular file";
        return nullptr;
    }
    return std::make_unique<PrivateFile>(std::move(held));
}

bool PrivateFile::Append(std::string_view text, std::string& reason) {
    while (!text.empty()) {
        DWORD chunk = static_cast<DWORD>(text.size() > 65536 ? 65536 : text.size());
        DWORD count = 0;
        if (!::WriteFile(held->file.Get(), text.data(), chunk, &count, nullptr) || count == 0) {
            reason = LastErrorText();
            return false;
        }
        text.remove_prefix(count);
    }
    return true;
}

}  // namespace pelorin
