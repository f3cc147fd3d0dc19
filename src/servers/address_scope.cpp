/*
 * Classifies a typed server address as loopback, private or other from its text alone, without
 * resolving it. Brackets around the whole address are dropped first, so "[::1]" is read as "::1".
 * The text is then tried in turn as dotted IPv4, as IPv6 when it holds a colon, and otherwise as a
 * host name.
 */
#include "servers/address_scope.h"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>

namespace pelorin {
namespace {

std::optional<std::array<unsigned, 4>> Ipv4(std::string_view text) {
    std::array<unsigned, 4> parts{};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at == end || *at != '.') return std::nullopt;
            ++at;
        }
        // The digit test refuses an empty part or a sign before from_chars sees it.
        if (at == end || !std::isdigit(static_cast<unsigned char>(*at))) return std::nullopt;
        const auto [next, error] = std::from_chars(at, end, parts[i]);
        if (error != std::errc() || parts[i] > 255 || next - at > 3) return std::nullopt;
        at = next;
    }
    if (at != end) return std::nullopt;
    return parts;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

AddressScope ScopeOfAddress(std::string_view address) {
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
    }
    if (const auto ip = Ipv4(address)) {
        const auto& a = *ip;
        if (a[0] == 127) return AddressScope::kLoopback;
        if (a[0] == 10 || (a[0] == 172 && a[1] >= 16 && a[1] <= 31) || (a[0] == 192 && a[1] == 168) ||
            (a[0] == 169 && a[1] == 254) || (a[0] == 100 && a[1] >= 64 && a[1] <= 127)) {
            return AddressScope::kPrivate;
        }
        return AddressScope::kOther;
    }
    const std::string lower = Lower(address);
    if (lower.find(':') != std::string::npos) {
        // Only these two spellings count as loopback; other spellings of the same address, such as
        // "0::1", end as other.
        if (lower == "::1" || lower == "0:0:0:0:0:0:0:1") return AddressScope::kLoopback;
        // A first colon at index 4 means the first group has exactly four hex digits. So
        // "fd12:3456::1" is private, but "fd1::1" has its first colon at 3 and is other.
        if (lower.size() >= 2 && (lower.compare(0, 2, "fc") == 0 || lower.compare(0, 2, "fd") == 0) &&
            lower.find(':') == 4) {
            return AddressScope::kPrivate;
        }
        // The third character 8, 9, a or b with a four-digit first group covers fe80 to febf.
        if (lower.size() >= 3 && lower.compare(0, 2, "fe") == 0 && std::string("89ab").find(lower[2]) != std::string::npos &&
            lower.find(':') == 4) {
            return AddressScope::kPrivate;
        }
        return AddressScope::kOther;
    }
    std::string_view name = lower;
    // A trailing dot of a fully qualified name is dropped, so "localhost." is loopback. An address
    // of only "." or nothing ends empty and is other.
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    if (name == "localhost" || EndsWith(name, ".localhost")) return AddressScope::kLoopback;
    if (name.empty()) return AddressScope::kOther;
    // A single label such as "mail" has no dot and counts as a local-network name.
    if (name.find('.') == std::string_view::npos || EndsWith(name, ".local") ||
        EndsWith(name, ".lan") || EndsWith(name, ".internal") || EndsWith(name, ".home.arpa")) {
        return AddressScope::kPrivate;
    }
    return AddressScope::kOther;
}

}  // namespace pelorin
