#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "protocol/admin_session.h"
#include "protocol/session_sink.h"
#include "support/channel_harness.h"
#include "support/recording_sink.h"
#include "support/script_server.h"

namespace pelorin {

// What tests look at inside a session: the connection, the reply kept, the stage, and the
// transport's two notifications delivered by hand.
class SessionInternals {
public:
    static bool IsBroken(AdminSession& session) { return session.channel.IsBroken(); }
    static const std::string& ReplyText(const AdminSession& session) {
        return session.channel.ReplyText();
    }
    static DialogueStage Stage(const AdminSession& session) { return session.stage; }
    static void Connected(AdminSession& session) { session.OnTransportConnect(); }
    static void Closed(AdminSession& session) { session.OnTransportClose(); }
};

}  // namespace pelorin

namespace pelorin::testing {

using testing::ChannelHarness;
using testing::RecordingSink;
using testing::ScriptServer;
using testing::UnusedLoopbackPort;

// The session's reports of a reply it did not await, spelled out here rather than taken from
// the code under test.
inline constexpr char kGreetingRefused[] = "ERR-無效的回應(伺服器名稱無法解析),期望的回應為220";
inline constexpr char kHeloRefused[] = "ERR-無效的回應(無法與伺服器建立連線),期望的回應為220";
inline constexpr char kAccountRefused[] = "ERR-無效的回應(帳號錯誤),期望的回應為334";
inline constexpr char kCommandNotDone[] = "WARN無效的回應,期望的回應為250";
inline constexpr char kFarewellMissing[] = "WARN無效的回應！";

// Lets the socket's notifications arrive the way the owner gets them: on Windows through the
// thread's message queue, on POSIX through DeliverNotifications.
inline void PumpNotificationsUntil(AdminSession& session, const std::function<bool()>& done,
                                   int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
#ifdef _WIN32
        (void)session;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
#else
        session.DeliverNotifications(50);
#endif
    }
}

// The name the client introduces itself with, read from the platform here.
inline std::string HostNameForHelo() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}

// A server that greets and answers HELO the way every dialogue starts.
inline ScriptServer& Greet(ScriptServer& server) {
    return server.SendLine("220 pelorin test")
        .Expect("HELO " + HostNameForHelo())
        .SendLine("250 hello");
}

}  // namespace pelorin::testing
