// Hosts as given on the command line, checked before anything is looked up.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server_host.h"

namespace pelorin::admin {
namespace {

// Each case gives the host text, the address families asked for, and either the host
// CheckServerHost should return or the problem it should report.
TEST(ServerHostTest, BracketsAndAddressFamiliesAreReadBeforeAnyLookup) {
    using F = AddressFamilies;
    using P = HostProblem;
    struct Case {
        const char* given;
        F families;
        const char* host;
        // nullopt means the case expects no problem.
        std::optional<P> problem;
    };
    for (const Case& c : {
             // The cases expect brackets to be removed only around an IPv6 address, keeping a zone
             // such as %eth0. Names pass under either single family. An address of the other
             // family is refused, bracketed or not, and "[::1]:25" counts as an unclosed bracket.
             Case{"::1", F::kPreferIpv4, "::1", std::nullopt},
             Case{"[::1]", F::kPreferIpv4, "::1", std::nullopt},
             Case{"[fe80::1%eth0]", F::kIpv6Only, "fe80::1%eth0", std::nullopt},
             Case{"mail.example", F::kIpv4Only, "mail.example", std::nullopt},
             Case{"mail.example", F::kIpv6Only, "mail.example", std::nullopt},
             Case{"127.0.0.57", F::kIpv4Only, "127.0.0.57", std::nullopt},
             // Only four parts up to 255 are an address; the rest may be names.
             Case{"127.0.0.256", F::kIpv6Only, "127.0.0.256", std::nullopt},
             Case{"1.2.3.4.5", F::kIpv6Only, "1.2.3.4.5", std::nullopt},
             Case{"1.2.3", F::kIpv6Only, "1.2.3", std::nullopt},
             Case{"1.2.3.4", F::kIpv6Only, "1.2.3.4", P::kIpv4ButIpv6Only},
             Case{"::1", F::kIpv4Only, "::1", P::kIpv6ButIpv4Only},
             Case{"[::1]", F::kIpv4Only, "::1", P::kIpv6ButIpv4Only},
             Case{"[::1", F::kPreferIpv4, "[::1", P::kUnclosedBracket},
             Case{"[", F::kPreferIpv4, "[", P::kUnclosedBracket},
             Case{"[::1]:25", F::kPreferIpv4, "[::1]:25", P::kUnclosedBracket},
             Case{"[]", F::kPreferIpv4, "[]", P::kNotAnIpv6InBrackets},
             Case{"[mail.example]", F::kPreferIpv4, "[mail.example]", P::kNotAnIpv6InBrackets},
             Case{"[[::1]]", F::kPreferIpv4, "[[::1]]", P::kNotAnIpv6InBrackets},
         }) {
        // SCOPED_TRACE adds the input text to every failure inside this pass of the loop.
        SCOPED_TRACE(c.given);
        const CheckedHost checked = CheckServerHost(c.given, c.families);
        EXPECT_EQ(checked.problem, c.problem);
        // The host is compared only when no problem is expected, so the host field of a refused
        // case is never checked.
        if (!c.problem) {
            EXPECT_EQ(checked.host, c.host);
        }
    }
}

}  // namespace
}  // namespace pelorin::admin
