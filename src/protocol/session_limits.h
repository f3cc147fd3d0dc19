#pragma once

#include <cstddef>
#include <cstdint>

namespace pelorin {

// The bounds on what one server can make a session spend, the same on every platform. A
// real listing of 200,000 accounts (70 bytes a line at most) stays inside them; a
// hostile server gets at most a few tens of MB and about a minute out of a session.

// One line: SMTP-shaped replies are short, and no reply line of the service comes near this.
inline constexpr std::size_t kMaxLineBytes = 4096;
// One reply, counting every byte received for it (also the dropped rest of cut lines):
// 200,000 accounts take about 14 MB.
inline constexpr std::size_t kMaxReplyBytes = 16u * 1024 * 1024;
// One reply's lines: 200,000 accounts and their final line, with room to spare.
inline constexpr std::size_t kMaxReplyLines = 250000;
// Every byte received in one dialogue, all replies together: a listing of 200,000 accounts
// (14 MB at 70 bytes a line) and the short replies around it, while a server that answers
// every step at the reply bound is stopped at the second such reply.
inline constexpr std::size_t kMaxDialogueBytes = 24u * 1024 * 1024;
// Each line of a reply; a server that is merely slow still gets this long for every line.
inline constexpr std::uint32_t kLineTimeoutMs = 10000;
// Connecting: past a monitoring system's patience nothing is learned by waiting longer.
inline constexpr std::uint32_t kConnectTimeoutMs = 10000;
// One whole dialogue, connect to farewell: a server that trickles lines or never ends its
// reply cannot hold a command or a probe for longer.
inline constexpr std::uint32_t kDialogueTimeoutMs = 60000;
// How long an owner without a window message loop awaits the server's close after a
// completed dialogue (DeliverNotifications), so that it is shown as the console shows it: a
// server that keeps the connection open costs no more than this.
inline constexpr std::uint32_t kCloseWaitMs = 1000;

struct SessionLimits {
    std::size_t maxLineBytes = kMaxLineBytes;
    std::size_t maxReplyBytes = kMaxReplyBytes;
    std::size_t maxReplyLines = kMaxReplyLines;
    std::size_t maxDialogueBytes = kMaxDialogueBytes;
    std::uint32_t lineTimeoutMs = kLineTimeoutMs;
    std::uint32_t connectTimeoutMs = kConnectTimeoutMs;
    std::uint32_t dialogueTimeoutMs = kDialogueTimeoutMs;
};

}  // namespace pelorin
