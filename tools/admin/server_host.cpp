/*
 * Checks a host argument before any lookup. It strips brackets from an IPv6 literal and rejects an
 * address whose family the options exclude. CheckServerHost returns the first problem it finds,
 * and HostProblemText maps that problem to its message text.
 */
#include "server_host.h"

#include <cstddef>

namespace pelorin::admin {
namespace {

// Four decimal parts of at most three digits, each up to 255.
bool IsDottedIpv4(std::string_view text) {
    std::size_t parts = 0;
    while (true) {
        std::size_t digits = 0;
        unsigned value = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            value = value * 10 + static_cast<unsigned>(text[digits] - '0');
            if (++digits > 3) return false;
        }
        if (digits == 0 || value > 255) return false;
        ++parts;
        text.remove_prefix(digits);
        if (text.empty()) return parts == 4;
        if (text.front() != '.' || parts == 4) return false;
        text.remove_prefix(1);
    }
}

// A host name never holds a colon; anything that does is meant as an IPv6 address.
bool LooksLikeIpv6(std::string_view text) {
    return text.find(':') != std::string_view::npos;
}

}  // namespace

CheckedHost CheckServerHost(std::string_view given, AddressFamilies families) {
    CheckedHost checked{std::string(given), std::nullopt};
    if (!given.empty() && given.front() == '[') {
        if (given.back() != ']' || given.size() < 2) {
            // On a bracket problem the host is returned as given, brackets included.
            checked.problem = HostProblem::kUnclosedBracket;
            return checked;
        }
        std::string_view inside = given.substr(1, given.size() - 2);
        // An empty "[]" has no colon and is refused as well.
        if (!LooksLikeIpv6(inside) || inside.find_first_of("[]") != std::string_view::npos) {
            checked.problem = HostProblem::kNotAnIpv6InBrackets;
            return checked;
        }
        checked.host = std::string(inside);
    }
    // The family checks use the host with brackets removed. A plain name, with neither a colon nor
    // a dotted IPv4 form, passes both.
    if (families == AddressFamilies::kIpv4Only && LooksLikeIpv6(checked.host)) {
        checked.problem = HostProblem::kIpv6ButIpv4Only;
    } else if (families == AddressFamilies::kIpv6Only && IsDottedIpv4(checked.host)) {
        checked.problem = HostProblem::kIpv4ButIpv6Only;
    }
    return checked;
}

Text HostProblemText(HostProblem problem) {
    switch (problem) {
        case HostProblem::kUnclosedBracket:
            return Text::kHostUnclosedBracket;
        case HostProblem::kNotAnIpv6InBrackets:
            return Text::kHostBracketsNotIpv6;
        case HostProblem::kIpv6ButIpv4Only:
            return Text::kHostIpv6ButIpv4Only;
        case HostProblem::kIpv4ButIpv6Only:
            break;
    }
    return Text::kHostIpv4ButIpv6Only;
}

}  // namespace pelorin::admin
