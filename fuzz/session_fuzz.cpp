// A session against a server whose replies are the input: the first byte picks the command,
// the rest is cut at each NUL into the greeting and the replies to the client's lines.
#include <cstdint>
#include <string>

#include "protocol/admin_session.h"
#include "protocol/session_sink.h"
#include "support/fake_transport.h"

namespace {

// The reports themselves are not looked at: the sanitizers judge the run.
class DiscardingSink : public pelorin::SessionSink {
public:
    void Report(const std::string&) override {}
    void OnConnected() override {}
    void OnDisconnected() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kKeywords[] = {"TEST", "NONE", "APWD", "AUSR",
                                            "EUSR", "DUSR", "QUSR", "VLOG"};
    if (size == 0) return 0;
    const std::string keyword = kKeywords[data[0] % 8];
    pelorin::testing::FakeServer server;
    server.receiveChunk = 1 + data[0] / 8;
    std::string reply;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            server.replies.push_back(reply);
            reply.clear();
        } else {
            reply += static_cast<char>(data[i]);
        }
    }
    server.replies.push_back(reply);

    pelorin::SessionLimits limits;
    limits.maxLineBytes = 64;
    limits.maxReplyBytes = 4096;
    limits.maxReplyLines = 32;
    limits.lineTimeoutMs = 1;
    limits.dialogueTimeoutMs = 1000;
    DiscardingSink sink;
    auto session =
        pelorin::AdminSession::Create(&sink, limits, pelorin::testing::FakeTransportFor(server));
    session->Run("127.0.0.1", 25, "pw", keyword, "alice", "secret");
    session->DeliverNotifications(0);
    return 0;
}
