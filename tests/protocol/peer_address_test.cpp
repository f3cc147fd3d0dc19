// Which address a connect uses for each choice of address families.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "protocol/peer_address.h"
#include "protocol/socket_connect.h"
#include "support/script_server.h"

namespace pelorin {
namespace {

// The address a client socket is bound to: the family's any address, port 0, at the length
// bind expects of that family.
TEST(PeerAddress, AnyAddressIsTheWildcardOfItsFamily) {
    // The length field must match the family's own sockaddr struct, so the two families are
    // checked separately.
    const PeerAddress v4 = AnyAddress(AF_INET);
    EXPECT_EQ(v4.Family(), AF_INET);
    EXPECT_EQ(v4.length, static_cast<socklen_t>(sizeof(sockaddr_in)));
    const auto* in4 = reinterpret_cast<const sockaddr_in*>(v4.Get());
    EXPECT_EQ(in4->sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_EQ(in4->sin_port, 0);

    const PeerAddress v6 = AnyAddress(AF_INET6);
    EXPECT_EQ(v6.Family(), AF_INET6);
    EXPECT_EQ(v6.length, static_cast<socklen_t>(sizeof(sockaddr_in6)));
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(v6.Get());
    // in6_addr has no equality operator, so the address is compared byte for byte with
    // in6addr_any.
    EXPECT_EQ(std::memcmp(&in6->sin6_addr, &in6addr_any, sizeof in6addr_any), 0);
    EXPECT_EQ(in6->sin6_port, 0);
}

TEST(PeerAddress, EachChoiceOfFamiliesTakesItsOwnAddresses) {
    struct Case {
        std::string host;
        AddressFamilies families;
        int family;  // 0: no address
    };
    for (const Case& c : std::vector<Case>{
             {"127.0.0.1", AddressFamilies::kIpv4Only, AF_INET},
             {"127.0.0.1", AddressFamilies::kPreferIpv4, AF_INET},
             {"127.0.0.1", AddressFamilies::kIpv6Only, 0},
             {"::1", AddressFamilies::kIpv4Only, 0},
             {"::1", AddressFamilies::kPreferIpv4, AF_INET6},
             {"::1", AddressFamilies::kIpv6Only, AF_INET6},
             {"", AddressFamilies::kPreferIpv4, 0},
             {"no-such-host.invalid", AddressFamilies::kPreferIpv4, 0},
         }) {
        std::optional<PeerAddress> peer = LiteralPeer(c.host, 2525, c.families);
        if (!peer && !IsAddressLiteral(c.host)) {
            std::vector<PeerAddress> named = LookUpPeers(c.host, 2525, c.families);
            // Only the first address from the lookup is checked.
            if (!named.empty()) peer = named.front();
        }
        EXPECT_EQ(peer.has_value(), c.family != 0) << c.host << " " << static_cast<int>(c.families);
        // A wrong presence has already failed above; the family and port checks need a peer that
        // was expected.
        if (!peer || c.family == 0) continue;
        EXPECT_EQ(peer->Family(), c.family) << c.host;
        // The port is in a different field for each family, so storage is read through the struct
        // of the expected family. ntohs turns it back from network order into 2525.
        const auto port = c.family == AF_INET6
                              ? reinterpret_cast<const sockaddr_in6*>(&peer->storage)->sin6_port
                              : reinterpret_cast<const sockaddr_in*>(&peer->storage)->sin_port;
        EXPECT_EQ(ntohs(port), 2525) << c.host;
    }
    // An IPv6 literal is bracketed so its colons are not mixed up with the port separator; a name
    // is left bare.
    EXPECT_EQ(PeerText("::1", 25), "[::1]:25");
    EXPECT_EQ(PeerText("mail.example", 25), "mail.example:25");
}

// The transport needs an events object to report to; these tests ignore both notifications.
class NoEvents final : public TransportEvents {
public:
    void OnTransportConnect() override {}
    void OnTransportClose() override {}
};

// The transport starts with an IPv4 socket and makes one for IPv6 when the peer needs it; an
// IPv4-only transport never reaches an IPv6 peer.
TEST(PeerAddress, TheTransportReachesAnIpv6Peer) {
    // The server listens only on the IPv6 loopback, so reaching it shows that an IPv6 socket was
    // made.
    testing::ScriptServer server(testing::ScriptServer::Loopback::kIpv6);
    server.SendLine("220 over IPv6").Start();
    ASSERT_TRUE(server.IsListening());
    NoEvents events;
    auto ipv4Only = MakeSocketTransport(events);
    ASSERT_TRUE(ipv4Only->Create());
    // A transport from MakeSocketTransport has no usable address for "::1", so the connect reports
    // kNameNotFound and not a refused connection.
    EXPECT_EQ(ipv4Only->Connect("::1", server.Port(), 2000),
              SocketTransport::ConnectResult::kNameNotFound);
    auto either = MakeSocketTransportWith(events, AddressFamilies::kPreferIpv4);
    ASSERT_TRUE(either->Create());
    EXPECT_EQ(either->Connect("::1", server.Port(), 2000),
              SocketTransport::ConnectResult::kConnected);
    // This confirms the server's greeting went out on the accepted connection within 2 s; Failure
    // says why when it did not.
    EXPECT_TRUE(server.WaitForScript(2000)) << server.Failure();
    either->Close();
}

}  // namespace
}  // namespace pelorin
