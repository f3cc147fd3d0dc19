#include "accounts/private_file.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "accounts/handle_io_win32.h"
#include "win/handles.h"
#include "win/text.h"

namespace pelorin {

namespace {

using win::KernelHandle;
using win32_file::LastErrorText;

// The rights that let an account at the passwords: reading, writing, or changing who may.
constexpr ACCESS_MASK kRevealingRights = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA |
                                         WRITE_DAC | WRITE_OWNER | GENERIC_READ | GENERIC_WRITE |
                                         GENERIC_ALL | MAXIMUM_ALLOWED;

// The SID of the user this process runs as.
class CurrentUser {
public:
    bool Read(std::string& reason) {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
            reason = LastErrorText();
            return false;
        }
        KernelHandle tokenHandle(token);
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        buffer.resize(size);
        if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            reason = LastErrorText();
            return false;
        }
        return true;
    }
    PSID Sid() { return reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid; }

private:
    std::vector<unsigned char> buffer;
};

// A DACL with one entry, full access for the user of this process, protected from the folder's
// inherited entries: no other account (Administrators included) is granted anything.
class OwnerOnlySecurity {
public:
    bool Build(std::string& reason) {
        if (!user.Read(reason)) return false;
        PSID sid = user.Sid();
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
    CurrentUser user;
    std::vector<unsigned char> aclBuffer;
    SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES attributes{};
};

// An account as the user knows it: DOMAIN\name, or the SID's text when it has no name.
std::string AccountName(PSID sid) {
    wchar_t name[256];
    wchar_t domain[256];
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use{};
    if (::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
        std::wstring full = domainSize != 0 ? std::wstring(domain) + L"\\" + name : name;
        return win::Narrow(full);
    }
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return "another account";
    std::string shown = win::Narrow(text);
    ::LocalFree(text);
    return shown;
}

// What, in the file's DACL, lets anyone but this user at it. SYSTEM is the system itself,
// which reads every file; Wine also shows a file of mode 0600 as the user and SYSTEM.
FileProblem PrivacyOf(HANDLE file) {
    CurrentUser user;
    std::string reason;
    if (!user.Read(reason)) return {FileRefusal::kSystem, reason};
    unsigned char systemSid[SECURITY_MAX_SID_SIZE];
    DWORD systemSize = sizeof systemSid;
    if (!::CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid, &systemSize)) {
        return {FileRefusal::kSystem, LastErrorText()};
    }
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = ::GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) return {FileRefusal::kSystem, "error " + std::to_string(error)};
    FileProblem problem;
    // No DACL at all grants everyone everything.
    if (!dacl) problem = {FileRefusal::kGrantedToOthers, "Everyone"};
    for (DWORD i = 0; dacl && i < dacl->AceCount && problem.refusal == FileRefusal::kNone; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) {
            problem = {FileRefusal::kSystem, LastErrorText()};
            break;
        }
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // Deny entries take away, and inherit-only ones apply to a folder's children.
        if (header->AceType == ACCESS_DENIED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) {
            continue;
        }
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            problem = {FileRefusal::kGrantedToOthers,
                       "an entry of type " + std::to_string(header->AceType)};
            break;
        }
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = &allowed->SidStart;
        if ((allowed->Mask & kRevealingRights) == 0 || ::EqualSid(sid, user.Sid()) ||
            ::EqualSid(sid, systemSid)) {
            continue;
        }
        problem = {FileRefusal::kGrantedToOthers, AccountName(sid)};
    }
    ::LocalFree(descriptor);
    return problem;
}

}  // namespace

struct PrivateFile::Held {
    KernelHandle file;
};

PrivateFile::PrivateFile(std::unique_ptr<Held> held) : held(std::move(held)) {}
PrivateFile::~PrivateFile() = default;

std::unique_ptr<PrivateFile> PrivateFile::Open(const std::string& path, Opening opening,
                                               FileProblem& problem) {
    const std::wstring wide = win::Widen(path);
    // Appended to and read, never shared: a second run opening it gets a sharing violation.
    // READ_CONTROL to check the DACL of the file of an earlier run.
    constexpr DWORD kAccess = FILE_READ_DATA | FILE_APPEND_DATA | READ_CONTROL | SYNCHRONIZE;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (opening == Opening::kCreateNew) {
        OwnerOnlySecurity security;
        std::string reason;
        if (!security.Build(reason)) {
            problem = {FileRefusal::kSystem, reason};
            return nullptr;
        }
        handle = ::CreateFileW(wide.c_str(), kAccess, 0, security.Attributes(), CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    } else {
        // The link itself is opened, to be refused: its target is not the file of the first run.
        handle = ::CreateFileW(wide.c_str(), kAccess, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        problem = ::GetLastError() == ERROR_SHARING_VIOLATION
                      ? FileProblem{FileRefusal::kInUse, {}}
                      : FileProblem{FileRefusal::kSystem, LastErrorText()};
        return nullptr;
    }
    auto held = std::make_unique<Held>();
    held->file = KernelHandle(handle);
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        problem = {FileRefusal::kNotRegular, {}};
        return nullptr;
    }
    if (opening == Opening::kAppendExisting) {
        BY_HANDLE_FILE_INFORMATION information{};
        if (!::GetFileInformationByHandle(handle, &information)) {
            problem = {FileRefusal::kSystem, LastErrorText()};
            return nullptr;
        }
        if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            problem = {FileRefusal::kLink, {}};
            return nullptr;
        }
        if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            problem = {FileRefusal::kNotRegular, {}};
            return nullptr;
        }
        problem = PrivacyOf(handle);
        if (problem.refusal != FileRefusal::kNone) return nullptr;
    }
    problem = {};
    return std::make_unique<PrivateFile>(std::move(held));
}

FileRead PrivateFile::ReadAll(std::size_t maxBytes, std::string& content, std::string& reason) {
    return win32_file::ReadFromStart(held->file.Get(), maxBytes, content, reason);
}

bool PrivateFile::Append(std::string_view text, std::string& reason) {
    if (!win32_file::AppendAll(held->file.Get(), text, reason)) return false;
    if (!::FlushFileBuffers(held->file.Get())) {
        reason = LastErrorText();
        return false;
    }
    return true;
}

}  // namespace pelorin
