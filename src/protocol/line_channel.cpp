/*
 * Reads and writes CR LF lines over a socket transport under the session's limits, and reports
 * each line sent or received to the session through `tell`. ReadRawLine is the core loop: it
 * serves bytes already buffered, then receives more in chunks, waiting on the transport until the
 * earlier of the line and dialogue deadlines. ReadReply gathers the lines of one reply, single or
 * multi-line, and derives its code. Begin must start each run, since it sets the dialogue deadline
 * and clears the counters, bound and failure. A limit hit or a cancel closes the transport and
 * drops the buffered bytes.
 */
#include "protocol/line_channel.h"

#include <algorithm>
#include <cstring>

#include "core/cp950.h"
#include "protocol/admin_vocabulary.h"

namespace pelorin {
namespace {

constexpr std::size_t kReceiveChunk = 4096;
// While a server keeps the socket full the reads never wait, and waiting is where the owner's
// window messages are passed on: they get a turn at least this often all the same.
constexpr auto kMessageTurnInterval = std::chrono::milliseconds(50);

// The C library's atoi applied to the first three characters, without its locale.
int ReplyCode(std::string_view text) {
    // Examples: "250-ok" gives 250, " 42" gives 42, "-5x" gives -5, and "abc" gives 0.
    text = text.substr(0, 3);
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
    }
    return negative ? -value : value;
}

// Appends a piece of a line with every CR dropped, wherever it stands.
void AppendWithoutCr(std::string& line, const char* data, std::size_t length) {
    const char* end = data + length;
    while (data < end) {
        // Copies the stretches between CRs, so "ab\rc\r" appends "abc".
        const auto* cr = static_cast<const char*>(std::memchr(data, '\r', end - data));
        const char* stop = cr != nullptr ? cr : end;
        line.append(data, stop);
        data = cr != nullptr ? cr + 1 : end;
    }
}

}  // namespace

LineChannel::LineChannel(SocketTransport& transport, const SessionLimits& limits, Tell tell)
    : transport(transport), limits(limits), tell(std::move(tell)) {}

void LineChannel::Begin() {
    // The whole dialogue's time is measured from this call.
    dialogueDeadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.dialogueTimeoutMs);
    limitHit = false;
    bound = SessionBound::kNone;
    failure = SessionFailure::kNone;
    dialogueBytes = 0;
    lastMessageTurn = std::chrono::steady_clock::now();
    replyText.clear();
    lastReplyLine.clear();
}

bool LineChannel::ReadLine(std::string& line) {
    std::string raw;
    std::size_t replyBytes = 0;
    // A fresh byte count, so the reply bound applies to this line alone.
    return ReadRawLine(raw, line, replyBytes) == LineResult::kLine;
}

LineChannel::LineResult LineChannel::ReadRawLine(std::string& raw, std::string& text,
                                                 std::size_t& replyBytes) {
    using Clock = std::chrono::steady_clock;
    raw.clear();
    text.clear();
    bool cut = false;
    const Clock::time_point lineDeadline =
        Clock::now() + std::chrono::milliseconds(limits.lineTimeoutMs);
    for (;;) {
        // Closing here makes the open check below fail, so the read ends as a failure.
        if (transport.CancelRequested()) Close();
        if (!transport.IsOpen()) {
            NoteReadFailure(false);
            break;
        }

        if (receivedPos < received.size()) {
            const char* begin = received.data() + receivedPos;
            const std::size_t available = received.size() - receivedPos;
            // Takes bytes up to the next LF, or all the buffered bytes when no LF is there.
            const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', available));
            const std::size_t take =
                lf != nullptr ? static_cast<std::size_t>(lf - begin) : available;
            const std::size_t consumed = take + (lf != nullptr ? 1 : 0);
            // Counted before any cut, so the dropped tail of a long line still counts against the
            // reply and dialogue bounds.
            replyBytes += consumed;
            dialogueBytes += consumed;
            if (replyBytes > limits.maxReplyBytes) {
                return HitLimit(SessionBound::kReplyBytes,
                                ReplyBytesLimitReport(limits.maxReplyBytes));
            }
            if (dialogueBytes > limits.maxDialogueBytes) {
                return HitLimit(SessionBound::kDialogueBytes,
                                DialogueBytesLimitReport(limits.maxDialogueBytes));
            }
            // Past the line's size the rest is read and dropped.
            if (!cut) {
                if (reportsInnerCr) {
                    raw.append(begin, take);
                } else {
                    AppendWithoutCr(raw, begin, take);
                }
                // A line can overshoot the limit by one piece; it is trimmed back, and later
                // pieces of the same line are dropped.
                if (raw.size() > limits.maxLineBytes) {
                    raw.resize(limits.maxLineBytes);
                    cut = true;
                }
            }
            receivedPos += take;
            // No LF yet: the partial line stays in raw and the loop receives more.
            if (lf == nullptr) continue;
            ++receivedPos;
            // When inner CRs are kept, only the CR before the LF is dropped; otherwise
            // AppendWithoutCr has already removed every CR.
            if (reportsInnerCr && !cut && !raw.empty() && raw.back() == '\r') raw.pop_back();
            text = Cp950ToUtf8(raw);
            // text keeps the inner CRs for the report, while raw loses them, so reply codes are
            // read without them.
            if (reportsInnerCr) std::erase(raw, '\r');
            const std::optional<int> code = LeadingReplyCode(text);
            if (cut) {
                // Appended in place: GCC 12 at -O3 sees a false overlap in string + string.
                std::string shown = text;
                shown += kCutLineMark;
                tell(SessionLine::Kind::kReceived, shown, code);
                return HitLimit(SessionBound::kLineBytes,
                                LineBytesLimitReport(limits.maxLineBytes));
            }
            tell(SessionLine::Kind::kReceived, text, code);
            return LineResult::kLine;
        }

        const Clock::time_point now = Clock::now();
        // Checked before the line deadline: when both have passed, the limit report wins over a
        // plain missing reply.
        if (now >= dialogueDeadline) {
            return HitLimit(SessionBound::kDialogueTime,
                            DialogueDeadlineReport(limits.dialogueTimeoutMs));
        }
        if (now >= lineDeadline) {
            NoteReadFailure(true);
            break;
        }

        // Gives the owner's messages a turn after 50 ms without waiting, even while data keeps
        // arriving.
        if (now - lastMessageTurn >= kMessageTurnInterval) {
            // Only with the buffer read up, as after a read that would block.
            lastMessageTurn = now;
            transport.WaitForLine(0);
            continue;
        }

        received.resize(kReceiveChunk);
        std::size_t count = 0;
        const SocketTransport::ReceiveResult result =
            transport.Receive(received.data(), received.size(), count);
        // The buffer shrinks to what arrived, and reading starts again from its front.
        received.resize(count);
        receivedPos = 0;
        if (result == SocketTransport::ReceiveResult::kData) continue;
        // Anything other than data or a read that would block counts as the server closing.
        if (result != SocketTransport::ReceiveResult::kWouldBlock) {
            NoteReadFailure(false);
            break;
        }

        // Rounded up, so 0.4 ms left still waits 1 ms instead of spinning; when nothing is left,
        // the deadline checks end the loop.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            std::min(lineDeadline, dialogueDeadline) - Clock::now());
        if (left.count() > 0) transport.WaitForLine(static_cast<std::uint32_t>(left.count()));
        lastMessageTurn = Clock::now();
    }
    // Partial text goes with the failure.
    raw.clear();
    return LineResult::kFailed;
}

void LineChannel::NoteReadFailure(bool deadlinePassed) {
    // A cancel is recorded as no reply in time, the same as a passed deadline.
    failure = deadlinePassed || transport.CancelRequested() ? SessionFailure::kNoReplyInTime
                                                            : SessionFailure::kClosedByServer;
}

LineChannel::LineResult LineChannel::HitLimit(SessionBound which, const std::string& report) {
    failure = SessionFailure::kSessionLimit;
    bound = which;
    // The report is told before the transport closes, and limitHit marks the channel for the
    // caller.
    tell(SessionLine::Kind::kLimit, LineText(report), std::nullopt);
    Close();
    limitHit = true;
    return LineResult::kLimitHit;
}

int LineChannel::ReadReply() {
    replyText.clear();
    lastReplyLine.clear();
    // The code is read from the first three bytes of the reply's lines joined as they come.
    std::string codeBytes;
    // Keeps the first three bytes of the reply's lines, joined by "\n". For "250-a" then "250 b"
    // the kept bytes are "250".
    auto keepCodeBytes = [&codeBytes](std::string_view piece) {
        if (codeBytes.size() < 3) codeBytes.append(piece.substr(0, 3 - codeBytes.size()));
    };
    bool multiLine = false;
    bool complete = false;
    int firstCode = 0;
    std::size_t lines = 0;
    std::size_t replyBytes = 0;
    std::string raw;
    std::string text;
    while (ReadRawLine(raw, text, replyBytes) == LineResult::kLine) {
        // Checked before the line is used, so line number maxReplyLines + 1 hits the bound.
        if (++lines > limits.maxReplyLines) {
            HitLimit(SessionBound::kReplyLines, ReplyLinesLimitReport(limits.maxReplyLines));
            return 0;
        }
        keepCodeBytes(raw);
        if (keepsReplyText) replyText += text;
        lastReplyLine = std::move(text);
        // A line under three bytes never ends a reply, yet it is kept and followed by a separator.
        if (raw.size() < 3) continue;
        // A line ends a reply when it is exactly three bytes long or its fourth byte is not "-".
        const bool final = raw.size() == 3 || raw[3] != '-';
        if (!multiLine) {
            // A first line that is already final is a single-line reply.
            if (final) {
                complete = true;
                break;
            }
            firstCode = ReplyCode(raw);
            multiLine = true;
        } else if (final && ReplyCode(raw) == firstCode) {
            complete = true;
            break;
        }
        keepCodeBytes("\n");
        if (keepsReplyText) replyText += '\n';
    }
    // A reply that a failed read cut short is no reply, whatever its first line said.
    return complete ? ReplyCode(codeBytes) : 0;
}

// `line` goes on the wire and `shown` goes to `tell`, so a secret can be shown masked.
bool LineChannel::Send(const std::string& line, const std::string& shown) {
    if (transport.CancelRequested()) Close();
    if (IsBroken()) {
        tell(SessionLine::Kind::kError, LineText(kCannotSendReport), std::nullopt);
        Close();
        return false;
    }
    // CR LF is added here; callers pass the bare line.
    const std::string wire = line + "\r\n";
    if (!transport.SendAll(wire.data(), wire.size())) {
        Close();
        tell(SessionLine::Kind::kError, LineText(kCannotSendReport), std::nullopt);
        return false;
    }
    tell(SessionLine::Kind::kSent, shown, std::nullopt);
    return true;
}

// Reports a closed transport as broken, or else asks the transport.
bool LineChannel::IsBroken() {
    if (!transport.IsOpen()) return true;
    // Bytes already received count as "a byte is there".
    if (receivedPos < received.size()) return false;
    return transport.IsBroken();
}

// Dropping the buffer keeps a later read from serving bytes of a connection that is gone.
void LineChannel::Close() {
    transport.Close();
    received.clear();
    receivedPos = 0;
}

}  // namespace pelorin
