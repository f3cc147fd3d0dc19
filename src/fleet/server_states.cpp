/*
 * Tracks each listed server's health across probes and reports what each probe changed. Sync keeps
 * an entry only while its watched flag is unchanged. Apply moves health between up and down and
 * keeps the first failure of a run and its time, so later failures report the same start.
 */
#include "fleet/server_states.h"

#include <algorithm>

namespace pelorin {

bool Watched(const ServerEntry& server) {
    return server.monitoring && server.interval > 0 && !server.address.empty();
}

void ServerStates::Sync(const std::vector<ServerEntry>& list) {
    std::map<std::uint32_t, Entry> kept;
    for (const ServerEntry& server : list) {
        const bool watched = Watched(server);
        const auto found = servers.find(server.id);
        // A kept entry keeps its whole state, including health and down time. If the watched flag
        // flips, the entry is replaced with a fresh one.
        if (found != servers.end() && found->second.watched == watched) {
            kept.emplace(server.id, found->second);
            continue;
        }
        Entry entry;
        entry.watched = watched;
        entry.state.health = watched ? ServerHealth::kNotProbed : ServerHealth::kOff;
        kept.emplace(server.id, entry);
    }
    servers = std::move(kept);
}

std::optional<StateChange> ServerStates::Apply(std::uint32_t id, const ProbeOutcome& outcome,
                                               std::chrono::milliseconds roundTrip,
                                               std::chrono::system_clock::time_point now) {
    const auto found = servers.find(id);
    if (found == servers.end()) return std::nullopt;
    Entry& entry = found->second;
    // Not watched: judged as a first probe, and not kept.
    ServerState scratch;
    scratch.health = ServerHealth::kNotProbed;
    // For an unwatched server the result is worked out on a throwaway state that starts not
    // probed. Each failure therefore gives kWentDown and each success kStaysUp.
    ServerState& state = entry.watched ? entry.state : scratch;

    StateChange change;
    if (outcome.ok) {
        if (state.health == ServerHealth::kDown) {
            change.transition = Transition::kCameBack;
            // Example: down since 10:00 and back at 10:05 gives five minutes. If the wall clock
            // was set back before downSince, the result is zero instead of a negative span.
            change.downFor = std::max(now - state.downSince, std::chrono::system_clock::duration{});
        } else {
            change.transition = Transition::kStaysUp;
        }
        state.health = ServerHealth::kUp;
        state.roundTrip = roundTrip;
        state.firstFailure = ProbeOutcome{};
        state.downSince = {};
        return change;
    }
    if (state.health == ServerHealth::kDown) {
        change.transition = Transition::kStaysDown;
    } else {
        // Only the first failure of a run sets downSince and firstFailure. A kStaysDown leaves
        // them, so the change still reports when the run began.
        change.transition = Transition::kWentDown;
        state.health = ServerHealth::kDown;
        state.downSince = now;
        state.firstFailure = outcome;
    }
    change.downSince = state.downSince;
    return change;
}

const ServerState* ServerStates::Find(std::uint32_t id) const {
    const auto found = servers.find(id);
    return found == servers.end() ? nullptr : &found->second.state;
}

ServerHealth ServerStates::Worst() const {
    ServerHealth worst = ServerHealth::kOff;
    // Relies on the enum order kOff < kUp < kNotProbed < kDown, so a single down server makes the
    // whole fleet down.
    for (const auto& [id, entry] : servers) worst = std::max(worst, entry.state.health);
    return worst;
}

}  // namespace pelorin
