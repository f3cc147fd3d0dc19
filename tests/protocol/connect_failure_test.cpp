// How a connect goes through a name's addresses within its deadline, and what each way a run
// can end is called.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "protocol/admin_session.h"
#include "protocol/peer_address.h"
#include "protocol/socket_connect.h"
#include "session_test_support.h"

namespace pelorin::testing {
namespace {

using testing::NeverAcceptingListener;
using Result = SocketTransport::ConnectResult;
using Clock = std::chrono::steady_clock;

// Parses a literal address; a bad literal is recorded as a test failure and still yields a default
// PeerAddress, so the caller's vector is filled.
PeerAddress Address(const char* literal, unsigned port) {
    std::optional<PeerAddress> peer = LiteralPeer(literal, port, AddressFamilies::kPreferIpv4);
    EXPECT_TRUE(peer.has_value()) << literal;
    return peer.value_or(PeerAddress{});
}

// The fake connect reads the next scripted result, so `tried` counts calls; a connect ends the
// turn at once, and otherwise a refusal outranks a time-out, a time-out outranks no route, and any
// of them outranks a plain failure.
TEST(ConnectInTurn, TriesEachAddressUntilOneConnectsAndTellsTheMostTellingFailure) {
    struct Case {
        const char* name;
        std::vector<Result> results;
        Result told;
        std::size_t tried;
    };
    for (const Case& c : std::vector<Case>{
             {"the first connects", {Result::kConnected, Result::kRefused}, Result::kConnected, 1},
             {"the second connects", {Result::kRefused, Result::kConnected}, Result::kConnected, 2},
             {"a refusal says most",
              {Result::kNoRoute, Result::kRefused, Result::kFailed},
              Result::kRefused,
              3},
             {"a time-out says more than no route",
              {Result::kNoRoute, Result::kTimedOut},
              Result::kTimedOut,
              2},
             {"nothing known", {Result::kFailed, Result::kFailed}, Result::kFailed, 2},
             {"no address at all", {}, Result::kFailed, 0},
         }) {
        // Every peer is the same address; only the order of the scripted results matters.
        std::vector<PeerAddress> peers(c.results.size(), Address("127.0.0.1", 25));
        std::size_t tried = 0;
        // results[tried++] relies on ConnectInTurn calling no more often than there are peers,
        // which the check on c.tried confirms.
        const Result told = ConnectInTurn(
            peers, Clock::now() + std::chrono::seconds(10),
            [&](const PeerAddress&, std::uint32_t) { return c.results[tried++]; },
            [] { return false; });
        EXPECT_EQ(told, c.told) << c.name;
        EXPECT_EQ(tried, c.tried) << c.name;
    }
}

TEST(ConnectInTurn, EachAddressGetsAnEvenShareOfWhatIsLeft) {
    std::vector<PeerAddress> peers(3, Address("127.0.0.1", 25));
    std::vector<std::uint32_t> shares;
    ConnectInTurn(
        peers, Clock::now() + std::chrono::milliseconds(3000),
        [&](const PeerAddress&, std::uint32_t shareMs) {
            shares.push_back(shareMs);
            return Result::kRefused;
        },
        [] { return false; });
    ASSERT_EQ(shares.size(), 3u);
    // A third of 3 s, then half of what is left, then all of it.
    EXPECT_LE(shares[0], 1000u);
    // Each lower bound is 90% of its upper one, which leaves room for the clock moving between the
    // deadline being set and each share being worked out; the refusals return at once, so almost
    // nothing is spent between tries.
    EXPECT_GT(shares[0], 900u);
    EXPECT_LE(shares[1], 1500u);
    EXPECT_GT(shares[1], 1350u);
    EXPECT_LE(shares[2], 3000u);
    EXPECT_GT(shares[2], 2700u);
}

TEST(ConnectInTurn, ACancelEndsTheTurn) {
    std::vector<PeerAddress> peers(3, Address("127.0.0.1", 25));
    bool cancelled = false;
    std::size_t tried = 0;
    // The cancel is seen after the first refused try: no second address is tried, and the answer
    // is kFailed rather than the refusal already seen.
    const Result told = ConnectInTurn(
        peers, Clock::now() + std::chrono::seconds(10),
        [&](const PeerAddress&, std::uint32_t) {
            ++tried;
            cancelled = true;
            return Result::kRefused;
        },
        [&] { return cancelled; });
    EXPECT_EQ(told, Result::kFailed);
    EXPECT_EQ(tried, 1u);
}

// A resolver that does not answer until the test is over, as one whose queries are dropped.
class HeldResolver {
public:
    // Releasing on destruction lets any lookup thread still waiting return, so it is not left
    // blocked after the test.
    ~HeldResolver() { release.set_value(); }

    // `onCall` runs on the lookup's thread when the transport asks.
    NameResolver Get(std::function<void()> onCall = {}) {
        // A promise hands out its future only once, so Get can be called only once per
        // HeldResolver.
        std::shared_future<void> released = release.get_future().share();
        // The lambda holds a copy of the shared future, so every copy of the resolver waits on the
        // same release.
        return [released, onCall](const std::string&, unsigned, AddressFamilies) {
            if (onCall) onCall();
            released.wait();
            return std::vector<PeerAddress>{};
        };
    }

private:
    std::promise<void> release;
};

// A resolver that answers at once with the addresses given.
NameResolver Answering(std::vector<PeerAddress> addresses) {
    // Each call returns a copy of the same list, whatever name, port or families are asked for.
    return [addresses](const std::string&, unsigned, AddressFamilies) { return addresses; };
}

AdminSession::TransportFactory WithResolver(NameResolver resolver,
                                            AddressFamilies families = AddressFamilies::kPreferIpv4) {
    // Builds a socket transport with the given resolver and families in place of the default
    // lookup.
    return [resolver, families](TransportEvents& events) {
        return MakeSocketTransportWith(events, families, resolver);
    };
}

TEST(NameLookup, ALookupThatNeverAnswersEndsAtTheConnectDeadline) {
    HeldResolver resolver;
    SessionLimits limits;
    // 300 ms appears as 0.3 seconds in the message expected below.
    limits.connectTimeoutMs = 300;
    RecordingSink sink;
    auto session = AdminSession::Create(&sink, limits, WithResolver(resolver.Get()));
    EXPECT_FALSE(session->Run("mail.example", 25, "", "TEST"));
    // A lookup that outlives the deadline is named a lookup time-out, not a connect time-out.
    EXPECT_EQ(session->LastFailure(), SessionFailure::kNameLookupTimedOut);
    EXPECT_EQ(sink.events,
              std::vector<std::string>{"ERR-無法連線到遠端伺服器(連線超過 0.3 秒的時限)"});
}

TEST(NameLookup, ACancelGivesUpOnALookupThatNeverAnswers) {
    // The connect deadline is far off: only the cancel, made while the lookup hangs, ends it.
    HeldResolver resolver;
    RecordingSink sink;
    std::shared_ptr<AdminSession> session;
    // `session` is captured by reference and assigned before Run starts, so when the lookup thread
    // calls back it finds the session to cancel.
    session = AdminSession::Create(&sink, SessionLimits(),
                                   WithResolver(resolver.Get([&session] { session->Cancel(); })));
    EXPECT_FALSE(session->Run("mail.example", 25, "", "TEST"));
    // A cancel is reported with the same failure as a lookup time-out, but its message has no
    // time-limit part.
    EXPECT_EQ(session->LastFailure(), SessionFailure::kNameLookupTimedOut);
    EXPECT_EQ(sink.events, std::vector<std::string>{"ERR-無法連線到遠端伺服器"});
}

// Plays a whole probe on `server`.
void PlayProbe(ScriptServer& server) {
    // After Greet the server expects QUIT and says goodbye, which is the whole exchange of the
    // TEST probe.
    Greet(server).Expect("QUIT").SendLine("221 bye").Start();
}

TEST(NameLookup, ANameWithSeveralAddressesIsTriedAddressByAddress) {
    ScriptServer ipv6(ScriptServer::Loopback::kIpv6);
    PlayProbe(ipv6);
    // The IPv6 case needs a loopback IPv6 listener, so the test stops if none could be opened.
    ASSERT_TRUE(ipv6.IsListening());
    ScriptServer ipv4;
    PlayProbe(ipv4);
    // A loopback port with nothing listening, so connecting to it is refused.
    const unsigned refused = UnusedLoopbackPort();
    struct Case {
        const char* name;
        std::vector<PeerAddress> addresses;
        AddressFamilies families;
        ScriptServer& server;
    };
    // In both cases the first address is refused and the run succeeds only by going on to the
    // second; the first case also moves from an IPv4 to an IPv6 address under kPreferIpv4.
    for (const Case& c : std::vector<Case>{
             {"A refused, then AAAA",
              {Address("127.0.0.1", refused), Address("::1", ipv6.Port())},
              AddressFamilies::kPreferIpv4,
              ipv6},
             {"two A, the first refused",
              {Address("127.0.0.1", refused), Address("127.0.0.1", ipv4.Port())},
              AddressFamilies::kIpv4Only,
              ipv4},
         }) {
        RecordingSink sink;
        SessionLimits limits;
        limits.connectTimeoutMs = 2000;
        auto session =
            AdminSession::Create(&sink, limits, WithResolver(Answering(c.addresses), c.families));
        EXPECT_TRUE(session->Run("mail.example", 25, "", "TEST")) << c.name;
        EXPECT_EQ(session->LastOutcome(), AdminSession::Outcome::kCompleted) << c.name;
        EXPECT_EQ(session->LastFailure(), SessionFailure::kNone) << c.name;
        // Waiting for the script shows that the intended server, and not the other, saw the whole
        // probe.
        EXPECT_TRUE(c.server.WaitForScript(2000)) << c.name << ": " << c.server.Failure();
    }
}

TEST(NameLookup, AnAddressThatNeverAnswersLeavesTimeForTheNext) {
    NeverAcceptingListener silent;
    ASSERT_NE(silent.Port(), 0);
    ScriptServer server;
    PlayProbe(server);
    RecordingSink sink;
    SessionLimits limits;
    // With 1000 ms and two addresses the silent one gets about half, roughly 500 ms, and the
    // listening one gets what is left, so the run still completes within the connect deadline.
    limits.connectTimeoutMs = 1000;
    auto session = AdminSession::Create(
        &sink, limits,
        WithResolver(Answering({Address("127.0.0.1", silent.Port()),
                                Address("127.0.0.1", server.Port())})));
    EXPECT_TRUE(session->Run("mail.example", 25, "", "TEST"));
    EXPECT_EQ(session->LastOutcome(), AdminSession::Outcome::kCompleted);
    EXPECT_TRUE(server.WaitForScript(2000)) << server.Failure();
}

TEST(SessionFailures, EachWayARunEndsIsNamed) {
    struct Case {
        const char* name;
        std::function<void(ScriptServer&)> script;  // null: nothing listens
        std::string host;
        SessionFailure failure;
    };
    // Without a script the port is an unused loopback one and the connect is refused; the 300 ms
    // line timeout ends the silent case long before its 3000 ms, and a greeting of "220 " plus 600
    // bytes, 604 in all, is past the 512-byte line bound and is named a session limit.
    const std::vector<Case> cases = {
        {"completed", PlayProbe, "127.0.0.1", SessionFailure::kNone},
        {"refused", nullptr, "127.0.0.1", SessionFailure::kRefused},
        {"an IPv6 address for an IPv4 console", nullptr, "::1", SessionFailure::kNameNotFound},
        {"silent", [](ScriptServer& s) { s.Silence(3000).Start(); }, "127.0.0.1",
         SessionFailure::kNoReplyInTime},
        {"closed at once", [](ScriptServer& s) { s.Close().Start(); }, "127.0.0.1",
         SessionFailure::kClosedByServer},
        {"greeting refused", [](ScriptServer& s) { s.SendLine("554 go away").Start(); },
         "127.0.0.1", SessionFailure::kUnexpectedReply},
        {"farewell missing",
         [](ScriptServer& s) { Greet(s).Expect("QUIT").SendLine("250 what").Start(); },
         "127.0.0.1", SessionFailure::kUnexpectedReply},
        {"line too long",
         [](ScriptServer& s) { s.SendLine("220 " + std::string(600, 'x')).Start(); },
         "127.0.0.1", SessionFailure::kSessionLimit},
    };
    // Each case gets its own server, stopped before the next case, so no two cases share a
    // listener.
    for (const Case& c : cases) {
        ScriptServer server;
        unsigned port = UnusedLoopbackPort();
        if (c.script) {
            c.script(server);
            port = server.Port();
        }
        SessionLimits limits;
        limits.lineTimeoutMs = 300;
        limits.maxLineBytes = 512;
        RecordingSink sink;
        auto session = AdminSession::Create(&sink, limits);
        session->Run(c.host, port, "", "TEST");
        EXPECT_EQ(session->LastFailure(), c.failure) << c.name;
        server.Stop();
    }
}

TEST(SessionFailures, ConnectFailuresAreToldApart) {
    NeverAcceptingListener silent;
    ASSERT_NE(silent.Port(), 0);
    struct Case {
        const char* name;
        NameResolver resolver;
        std::string host;
        unsigned port;
        SessionFailure failure;
    };
    // LookUpPeers is the real resolver given a literal, and since the listener never accepts, the
    // connect runs out its 300 ms; two unused ports that each refuse give a refusal as the
    // failure, not a time-out.
    const std::vector<Case> cases = {
        {"no answer to the connect", LookUpPeers, "127.0.0.1", silent.Port(),
         SessionFailure::kConnectTimedOut},
        {"a name without addresses", Answering({}), "mail.example", 25,
         SessionFailure::kNameNotFound},
        {"every address refused", Answering({Address("127.0.0.1", UnusedLoopbackPort()),
                                             Address("127.0.0.1", UnusedLoopbackPort())}),
         "mail.example", 25, SessionFailure::kRefused},
    };
    for (const Case& c : cases) {
        SessionLimits limits;
        limits.connectTimeoutMs = 300;
        RecordingSink sink;
        auto session = AdminSession::Create(&sink, limits, WithResolver(c.resolver));
        EXPECT_FALSE(session->Run(c.host, c.port, "", "TEST")) << c.name;
        EXPECT_EQ(session->LastFailure(), c.failure) << c.name;
    }
}

}  // namespace
}  // namespace pelorin::testing
