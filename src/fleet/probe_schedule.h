#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "servers/server_entry.h"

namespace pelorin {

// When each server of the list is probed, as the console's one server always was: the first
// probe one interval after the server is taken in, each next one a full interval after the
// previous probe ended (so a probe asked for by hand also restarts the count), and never a
// second probe of a server while its last one runs: one session at a time per server. A
// server that is not watched (server_states.h: Watched) gets no probe but one asked for.
// Plain arithmetic on the caller's clock, so that a fake clock can drive it; everything on
// the caller's thread.
class ProbeSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // Takes the list as it is now. A new server, one switched on again, and one whose
    // interval changed start a full interval from now; one whose address or name changed
    // keeps its count. Servers that left are forgotten, a probe of theirs still running too.
    void Sync(const std::vector<ServerEntry>& servers, Clock::time_point now);

    // The servers whose probe is due at `now`, in the list's order; each is marked running.
    std::vector<std::uint32_t> TakeDue(Clock::time_point now);
    // A probe asked for by hand, watched or not: false (and nothing marked) while one of that
    // server runs, or for a server not in the list.
    bool TakeNow(std::uint32_t id);
    // The probe of server `id` ended at `now`: the next is due a full interval later. A
    // server that left meanwhile is ignored.
    void Finished(std::uint32_t id, Clock::time_point now);

    bool Running(std::uint32_t id) const;
    // Until the next probe of a watched server (zero when it is overdue); nothing while its
    // probe runs or when it is not watched. For a countdown on screen.
    std::optional<Clock::duration> Left(std::uint32_t id, Clock::time_point now) const;

private:
    struct Slot {
        std::int32_t interval = 0;
        bool watched = false;
        bool running = false;
        Clock::time_point due{};
    };
    Clock::time_point NextDue(const Slot& slot, Clock::time_point from) const;

    // In the list's order, so that due probes start in the order the user sees.
    std::vector<std::uint32_t> order;
    std::map<std::uint32_t, Slot> slots;
};

}  // namespace pelorin
