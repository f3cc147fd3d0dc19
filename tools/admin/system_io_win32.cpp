/*
 * Implements the admin tool's platform layer on Windows. It covers command-line arguments and
 * environment variables read through the wide APIs, a bounded read of a secret file, replacing a
 * file's content through a temporary, console and pipe output with colour, and a password prompt
 * with echo off. Text enters and leaves as UTF-8 std::string and is converted with win::Widen and
 * win::Narrow at each API call. OpenFile turns a CreateFileW failure into an empty KernelHandle,
 * so callers test the handle with `!`. PromptHidden depends on HiddenConsole restoring the
 * console's input mode when it goes out of scope.
 */
#include "system_io.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <vector>

#include "win/handles.h"
#include "win/sockets_scope.h"
#include "win/text.h"

namespace pelorin::admin {

namespace {

using win::KernelHandle;

// CreateFileW reports failure as INVALID_HANDLE_VALUE; the owner wants null for "none".
KernelHandle OpenFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
    HANDLE handle = ::CreateFileW(path.c_str(), access, share, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    return KernelHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Any stream other than kOut maps to standard error.
HANDLE StandardHandle(Stream stream) {
    return ::GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// GetConsoleMode succeeds only on a console handle, so a stream redirected to a pipe or file
// counts as not a console. The null and INVALID_HANDLE_VALUE handles that GetStdHandle gives for a
// missing stream are refused first.
bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Widens the UTF-8 text and writes UTF-16, so non-ASCII characters show correctly whatever the
// console's code page is.
void WriteConsoleText(HANDLE console, std::string_view text) {
    std::wstring wide = win::Widen(text);
    const wchar_t* data = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
        DWORD written = 0;
        // At most 8192 wide characters go per call. For example, 20000 characters go as 8192, 8192
        // and 3616, and each step advances by the count the call reports as written.
        DWORD chunk = static_cast<DWORD>(left > 8192 ? 8192 : left);
        // A failed call, or one that writes nothing, drops the rest without notice; without the
        // zero test the loop could spin forever.
        if (!::WriteConsoleW(console, data, chunk, &written, nullptr) || written == 0) return;
        data += written;
        left -= written;
    }
}

// The console's input with echo off for as long as this object lives.
class HiddenConsole {
public:
    // Opens CONIN$ and CONOUT$ rather than the standard handles, so the prompt reaches the console
    // even when standard input or output is redirected.
    HiddenConsole()
        : input(OpenFile(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING)),
          output(
              OpenFile(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_EXISTING)) {
        // On any failure echoOff stays false, so Ready reports false and the destructor leaves the
        // mode alone.
        if (!input || !output || !::GetConsoleMode(input.Get(), &saved)) return;
        // Line input makes ReadConsoleW deliver whole lines ending in CR LF, and processed input
        // leaves Ctrl+C to the handler; only echo is taken away.
        DWORD quiet = (saved | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~ENABLE_ECHO_INPUT;
        echoOff = ::SetConsoleMode(input.Get(), quiet) != 0;
    }
    // Restores exactly the mode read at construction, and only when this object changed it.
    ~HiddenConsole() {
        if (echoOff) ::SetConsoleMode(input.Get(), saved);
    }
    // A copy would restore the same console mode a second time from another object.
    HiddenConsole(const HiddenConsole&) = delete;
    HiddenConsole& operator=(const HiddenConsole&) = delete;

    bool Ready() const { return echoOff; }
    HANDLE Input() const { return input.Get(); }
    HANDLE Output() const { return output.Get(); }

private:
    KernelHandle input;
    KernelHandle output;
    DWORD saved = 0;
    bool echoOff = false;
};

}  // namespace

// Keeps the Windows sockets scope out of the header; it is built with PlatformScope and destroyed
// with it.
struct PlatformScope::Held {
    win::SocketsScope sockets;
};

PlatformScope::PlatformScope() : held(std::make_unique<Held>()) {}

PlatformScope::~PlatformScope() = default;

// True only when the sockets scope reports that it started.
bool PlatformScope::Ready() const {
    return held->sockets.Started();
}

// Rebuilds the arguments from the wide command line and skips element 0, the program name, to
// match argv[1] onward. For example, `pelorin-admin add 张三` yields {"add", "张三"} in UTF-8.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    // The narrow argv is in the ANSI code page: account names in Chinese need the wide one.
    int count = 0;
    // CommandLineToArgvW returns one block that must be released with LocalFree, hence the
    // deleter.
    std::unique_ptr<LPWSTR, decltype(&::LocalFree)> wide(
        ::CommandLineToArgvW(::GetCommandLineW(), &count), &::LocalFree);
    std::vector<std::string> arguments;
    // If the wide split fails, the narrow argv is used as given, in the ANSI code page.
    if (!wide) {
        for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
        return arguments;
    }
    for (int i = 1; i < count; ++i) arguments.push_back(win::Narrow(wide.get()[i]));
    return arguments;
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
    std::wstring wideName = win::Widen(name);
    // With a zero-size buffer, the call returns the length the value needs including its
    // terminating null.
    DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) {
        // Only ERROR_ENVVAR_NOT_FOUND means the variable is absent; any other zero return gives an
        // empty string.
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring value(size, L'\0');
    DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    // On success the second call returns the length without the null, which is below size. A value
    // that grew between the two calls returns a larger required size instead, and is treated as
    // absent.
    if (length >= size) return std::nullopt;
    // Drops the null slot. For example, the value "ab" needs 3, fills 2 and is cut to 2.
    value.resize(length);
    return win::Narrow(value);
}

Language UserLanguage() {
    return LanguageOfWindowsUi(::GetUserDefaultUILanguage());
}

// content is cleared first and filled only on kRead, so every other result leaves it empty.
PasswordFileRead ReadSecretFile(const std::string& path, std::string& content) {
    content.clear();
    // A named pipe opens at once, connected or refused: it never holds the run, and its type
    // refuses it below.
    KernelHandle file =
        OpenFile(win::Widen(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (!file) return PasswordFileRead::kCannotOpen;
    // Only disk files are read: pipes, consoles and character devices give kNotRegularFile.
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK) return PasswordFileRead::kNotRegularFile;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size)) return PasswordFileRead::kCannotOpen;
    // The size is checked before any read, so a large file is refused without being read.
    if (static_cast<unsigned long long>(size.QuadPart) > kMaxPasswordFileBytes) {
        return PasswordFileRead::kTooLarge;
    }
    // One byte more than the bound tells a file that grew since its size was taken.
    char buffer[kMaxPasswordFileBytes + 1];
    DWORD got = 0;
    // ReadFile may return fewer bytes than asked. The loop gathers until end of file, which is a
    // zero-byte read, or until the buffer holds the bound plus one byte.
    while (got < sizeof buffer) {
        DWORD n = 0;
        if (!::ReadFile(file.Get(), buffer + got, sizeof buffer - got, &n, nullptr)) {
            return PasswordFileRead::kCannotOpen;
        }
        if (n == 0) break;
        got += n;
    }
    // A file that grew past the bound after its size was taken fills the extra byte and is refused
    // here; a file that shrank just yields fewer bytes.
    if (got > kMaxPasswordFileBytes) return PasswordFileRead::kTooLarge;
    content.assign(buffer, got);
    return PasswordFileRead::kRead;
}

// No limit is raised on this platform: the request is ignored and no new limit is reported.
std::optional<std::uint64_t> RaiseDescriptorLimit(std::uint64_t) {
    return std::nullopt;
}

// True for a path that does not exist (the file or a parent directory is missing) and for an
// existing disk file; directories and devices give false.
bool IsRegularFileOrAbsent(const std::string& path) {
    const std::wstring name = win::Widen(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // Other failures, such as access denied, count as neither absent nor regular.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    // Device names (NUL, COM1) answer to attributes too: the handle's type tells them apart.
    KernelHandle file = OpenFile(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    // A path that exists but cannot be opened is still taken as regular, since its attributes have
    // already ruled out a directory.
    return !file || ::GetFileType(file.Get()) == FILE_TYPE_DISK;
}

bool ReplaceFileContent(const std::string& path, std::string_view content, std::string& reason) {
    // A name of its own for each writer; collectors read only names that end in ".prom".
    std::wstring target = win::Widen(path);
    std::wstring temporary = target + L".tmp" + std::to_wstring(::GetCurrentProcessId());
    bool written = false;
    {
        // CREATE_ALWAYS truncates any leftover temporary file of the same name, and no sharing is
        // allowed while it is written.
        KernelHandle file = OpenFile(temporary, GENERIC_WRITE, 0, CREATE_ALWAYS);
        if (!file) {
            reason = "error " + std::to_string(::GetLastError());
            return false;
        }
        // written starts true, so empty content skips the loop and still reaches the flush and the
        // rename.
        written = true;
        while (written && !content.empty()) {
            DWORD chunk = static_cast<DWORD>(content.size() > 65536 ? 65536 : content.size());
            DWORD count = 0;
            // The position advances by the count written, so a short write continues with the
            // remainder; a zero count counts as failure so the loop cannot stall.
            written = ::WriteFile(file.Get(), content.data(), chunk, &count, nullptr) && count > 0;
            content.remove_prefix(count);
        }
        // The flush puts the data on disk before the rename makes it visible under the target
        // name.
        written = written && ::FlushFileBuffers(file.Get());
        if (!written) reason = "error " + std::to_string(::GetLastError());
    }
    // The handle was closed when the block above ended; the temporary file was opened without
    // sharing, so the rename must come after that. MOVEFILE_WRITE_THROUGH returns only once the
    // move itself is flushed.
    if (written && !::MoveFileExW(temporary.c_str(), target.c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = "error " + std::to_string(::GetLastError());
        written = false;
    }
    // Any failure after the temporary file was created removes it.
    if (!written) ::DeleteFileW(temporary.c_str());
    return written;
}

bool IsTerminal(Stream stream) {
    return IsConsole(StandardHandle(stream));
}

// Turns on the console's virtual-terminal processing so that ANSI sequences colour the text.
// Returns false for a redirected stream or when the console refuses the mode, and true at once if
// the mode is already on.
bool EnableAnsiColour(Stream stream) {
    HANDLE handle = StandardHandle(stream);
    DWORD mode = 0;
    if (!handle || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return false;
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
    return ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// Consoles that understand the sequences at all understand 24-bit colour.
bool TerminalHasTrueColour() {
    return true;
}

// Does nothing when the stream is missing. A console gets UTF-16 through WriteConsoleText;
// anything else gets raw bytes in chunks of at most 65536, stopping without notice on failure or a
// zero write.
void Write(Stream stream, std::string_view text) {
    HANDLE handle = StandardHandle(stream);
    if (!handle || handle == INVALID_HANDLE_VALUE) return;
    if (IsConsole(handle)) {
        WriteConsoleText(handle, text);
        return;
    }
    // Pipes and files get the UTF-8 bytes themselves.
    while (!text.empty()) {
        DWORD written = 0;
        DWORD chunk = static_cast<DWORD>(text.size() > 65536 ? 65536 : text.size());
        if (!::WriteFile(handle, text.data(), chunk, &written, nullptr) || written == 0) return;
        text.remove_prefix(written);
    }
}

// Returns nullopt when no console is available, echo cannot be turned off, a read fails or returns
// nothing, or interrupted() is true before or after a read. The console's mode is restored on
// every return when the console object goes out of scope.
std::optional<std::string> PromptHidden(const std::string& prompt,
                                        const std::function<bool()>& interrupted) {
    HiddenConsole console;
    if (!console.Ready()) return std::nullopt;
    WriteConsoleText(console.Output(), prompt);
    std::wstring line;
    for (;;) {
        // Ctrl+C ends the console read with nothing; the handler has noted it by then.
        if (interrupted()) return std::nullopt;
        wchar_t buffer[256];
        DWORD got = 0;
        // Reads at most 256 characters at a time; a longer line arrives over several reads and is
        // appended until it ends in a newline.
        if (!::ReadConsoleW(console.Input(), buffer, 256, &got, nullptr) || got == 0) {
            return std::nullopt;
        }
        if (interrupted()) return std::nullopt;
        line.append(buffer, got);
        if (!line.empty() && line.back() == L'\n') break;
    }
    // Echo was off, so the user's Enter printed no line break; this moves the cursor to the next
    // line.
    WriteConsoleText(console.Output(), "\r\n");
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
    return win::Narrow(line);
}

}  // namespace pelorin::admin
