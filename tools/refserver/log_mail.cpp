/*
 * Turns a log text into an RFC 5322 message file in the outbox subfolder of the data folder. Send
 * opens or creates the outbox through SubFolder and builds headers from the current local and UTC
 * time, the filtered host name, the process id and a per-mailer counter. It appends the body made
 * by BodyOf and hands the text to WriteFileAtomically with the mailer's FolderSync.
 * IsValidRecipient is a separate check; Send does not call it.
 */
#include "log_mail.h"

#include <unistd.h>

#include <ctime>
#include <string>
#include <utility>

namespace pelorin::refserver {
namespace {

// RFC 5322 limits a line to 998 characters before its CR LF.
constexpr std::size_t kMaxBodyLine = 998;

// Passing one byte less than the zeroed buffer keeps a terminator even if the name is cut. Only
// letters, digits, '-' and '.' are kept, so the name cannot break the From or Message-ID header.
// The result is "localhost" on failure or when nothing is left.
std::string MailHostName() {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0) return "localhost";
    std::string host;
    for (const char* p = buffer; *p != '\0'; ++p) {
        const char c = *p;
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (allowed) host += c;
    }
    return host.empty() ? "localhost" : host;
}

// strftime returns 0 when the text does not fit in 64 bytes, which gives an empty string.
std::string Formatted(const char* format, const std::tm& time) {
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, format, &time);
    return std::string(text, length);
}

// The log as body lines: LF becomes CR LF, over-long lines are cut into pieces.
std::string BodyOf(std::string_view logText) {
    // Each LF ends a line, and a final LF adds no empty line. Each line is cut into pieces of at
    // most 998 characters, and CR is dropped from each piece. So "ab\r\ncd" becomes "ab" CR LF
    // "cd" CR LF, and a 2000-character line becomes pieces of 998, 998 and 4. The do-while keeps
    // an empty line as an empty CR LF line.
    std::string body;
    while (!logText.empty()) {
        std::size_t end = logText.find('\n');
        if (end == std::string_view::npos) end = logText.size();
        std::string_view line = logText.substr(0, end);
        // Skips the LF itself; a last line without an LF has nothing to skip.
        logText.remove_prefix(end < logText.size() ? end + 1 : end);
        do {
            const std::string_view piece = line.substr(0, kMaxBodyLine);
            line.remove_prefix(piece.size());
            for (const char c : piece) {
                if (c != '\r') body += c;
            }
            body += "\r\n";
        } while (!line.empty());
    }
    return body;
}

}  // namespace

// "a@b" passes. "@b", "a@", "a@@b", and any address with a blank, control or non-ASCII byte are
// refused.
bool IsValidRecipient(std::string_view address) {
    constexpr std::string_view kAddressDelimiters = "()<>[]:;,\\\"";
    std::size_t at = std::string_view::npos;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const auto byte = static_cast<unsigned char>(address[i]);
        // Bytes up to 0x20 cover control characters and the space; 0x7F and above cover DEL and
        // 8-bit bytes.
        if (byte <= 0x20 || byte >= 0x7F) return false;
        if (kAddressDelimiters.find(address[i]) != std::string_view::npos) return false;
        if (address[i] == '@') {
            if (at != std::string_view::npos) return false;
            at = i;
        }
    }
    return at != std::string_view::npos && at > 0 && at + 1 < address.size();
}

LogMailer::LogMailer(const DataFolder& folder, FolderSync sync)
    : dataFolder(folder), syncFolder(std::move(sync)) {}

MailResult LogMailer::Send(std::string_view recipient, std::string_view logText,
                           std::string& error) {
    const auto outbox = dataFolder.SubFolder(kOutboxName, error);
    // A default MailResult means kNotWritten, and SubFolder has put the reason in `error`.
    if (!outbox) return {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    std::tm utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    const std::string host = MailHostName();
    const std::string stamp = Formatted("%Y%m%dT%H%M%SZ", utc);
    // The form is STAMP.PID.N, with N counting this mailer's messages from 1. Two messages in the
    // same second from the same process therefore still get different names.
    const std::string unique =
        stamp + "." + std::to_string(::getpid()) + "." + std::to_string(++sent);

    std::string message;
    // Date uses local time with its UTC offset, while the file name uses UTC.
    message += "Date: " + Formatted("%a, %d %b %Y %H:%M:%S %z", local) + "\r\n";
    message += "From: pelorin-refserver <postmaster@" + host + ">\r\n";
    message += "To: <" + std::string(recipient) + ">\r\n";
    message += "Subject: pelorin-refserver log\r\n";
    message += "Message-ID: <" + unique + "@" + host + ">\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=utf-8\r\n";
    message += "Content-Transfer-Encoding: 8bit\r\n";
    message += "\r\n";
    message += BodyOf(logText);

    MailResult result;
    // The name is set before the write, so it is filled whatever the outcome.
    result.fileName = unique + ".eml";
    result.outcome = WriteFileAtomically(*outbox, result.fileName, message, error, syncFolder);
    return result;
}

}  // namespace pelorin::refserver
