#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "protocol/session_failure.h"
#include "protocol/session_record.h"
#include "servers/server_entry.h"

namespace pelorin {

// How one probe ended, as the fleet's states need it.
struct ProbeOutcome {
    // The dialogue reached its end (221 to QUIT).
    bool ok = false;
    // Why it did not; kNone for an ok probe, and for a failure the session gave no reason
    // for (a value that could not be sent).
    SessionFailure failure = SessionFailure::kNone;
    SessionOutcome session = SessionOutcome::kNotRun;
};

// What is known of one server. The ordering is the fleet's: a later value is worse.
enum class ServerHealth {
    kOff,        // not watched: monitoring off, an interval of 0 or less, or no address
    kUp,         // the last probe went through
    kNotProbed,  // watched, and no probe has ended yet
    kDown,       // the last probe failed
};

struct ServerState {
    ServerHealth health = ServerHealth::kOff;
    // kUp: the last probe's round trip.
    std::chrono::milliseconds roundTrip{0};
    // kDown: when the first failed probe of this run of failures ended, and why it failed.
    std::chrono::system_clock::time_point downSince{};
    ProbeOutcome firstFailure;
};

// What one probe changed, for the pane and the alarm.
enum class Transition {
    kWentDown,   // the first failure after a success, or the first probe ever failed
    kCameBack,   // a success after failures: see StateChange::downFor
    kStaysUp,    // a success after a success, or the first probe ever went through
    kStaysDown,  // another failure
};

struct StateChange {
    Transition transition = Transition::kStaysUp;
    // kCameBack: from the first failure to this success (zero if the clock went back).
    std::chrono::system_clock::duration downFor{};
    // kStaysDown: since when, and the first failure's reason.
    std::chrono::system_clock::time_point downSince{};
};

// The state of every server of the list, by its id. Everything is on the caller's thread:
// the console keeps it on its window's thread and applies the outcomes the probe runner
// posts there.
class ServerStates {
public:
    // Takes the list as it is now: servers that left are forgotten, new ones start not
    // probed (or off), and one whose watching was switched off, or on again, starts afresh.
    // Nothing else of a kept server changes: a rename or a new interval keeps its state.
    void Sync(const std::vector<ServerEntry>& servers);

    // One probe of server `id` ended at `now` (wall clock, for "down since"). Nothing when
    // the server is no longer in the list. A probe of a server that is not watched (a probe
    // asked for by hand) is judged as a first probe, so that its failure still raises the
    // alarm, but its state stays kOff: nothing would ever clear it.
    std::optional<StateChange> Apply(std::uint32_t id, const ProbeOutcome& outcome,
                                     std::chrono::milliseconds roundTrip,
                                     std::chrono::system_clock::time_point now);

    // Null for an id that is not in the list.
    const ServerState* Find(std::uint32_t id) const;
    // The worst health of the fleet (the tray's icon); kOff when nothing is watched.
    ServerHealth Worst() const;

private:
    struct Entry {
        bool watched = false;
        ServerState state;
    };
    std::map<std::uint32_t, Entry> servers;
};

// Whether the server gets probes of its own: switched on, a positive interval, an address.
bool Watched(const ServerEntry& server);

}  // namespace pelorin
