/*
 * Keeps, for each server id, when its next probe is due and whether one is running, using only
 * arithmetic on a steady clock the caller passes in. Sync rebuilds the slots from the list.
 * TakeDue and TakeNow mark probes running, and Finished clears that mark and sets the next due
 * time from the probe's end. Until Finished is called for a slot, neither TakeDue nor TakeNow
 * hands it out again.
 */
#include "fleet/probe_schedule.h"

#include "fleet/server_states.h"

namespace pelorin {

ProbeSchedule::Clock::time_point ProbeSchedule::NextDue(const Slot& slot,
                                                        Clock::time_point from) const {
    return from + std::chrono::seconds(slot.interval);
}

// A fresh map is built so that ids no longer in the list drop out. A duplicate id in the list
// keeps its first entry and is added to order only once.
void ProbeSchedule::Sync(const std::vector<ServerEntry>& servers, Clock::time_point now) {
    std::map<std::uint32_t, Slot> kept;
    order.clear();
    for (const ServerEntry& server : servers) {
        Slot slot;
        slot.interval = server.interval;
        slot.watched = Watched(server);
        const auto found = slots.find(server.id);
        if (found != slots.end()) {
            // The running mark outlives a Sync, so a probe already started is not handed out a
            // second time.
            slot.running = found->second.running;
            const bool sameCount =
                found->second.watched == slot.watched && found->second.interval == slot.interval;
            // Any change to watched or interval restarts the count: with interval 60 and Sync at
            // time t, the probe is due at t+60 s. Otherwise the old due time stays, even if it is
            // already past.
            slot.due = sameCount ? found->second.due : NextDue(slot, now);
        } else {
            slot.due = NextDue(slot, now);
        }
        if (kept.emplace(server.id, slot).second) order.push_back(server.id);
    }
    slots = std::move(kept);
}

std::vector<std::uint32_t> ProbeSchedule::TakeDue(Clock::time_point now) {
    std::vector<std::uint32_t> due;
    for (std::uint32_t id : order) {
        // Sync builds order and slots together, so every id in order has a slot and at() finds it.
        Slot& slot = slots.at(id);
        if (!slot.watched || slot.running || now < slot.due) continue;
        slot.running = true;
        due.push_back(id);
    }
    return due;
}

bool ProbeSchedule::TakeNow(std::uint32_t id) {
    const auto found = slots.find(id);
    if (found == slots.end() || found->second.running) return false;
    found->second.running = true;
    return true;
}

void ProbeSchedule::Finished(std::uint32_t id, Clock::time_point now) {
    const auto found = slots.find(id);
    if (found == slots.end()) return;
    found->second.running = false;
    found->second.due = NextDue(found->second, now);
}

bool ProbeSchedule::Running(std::uint32_t id) const {
    const auto found = slots.find(id);
    return found != slots.end() && found->second.running;
}

std::optional<ProbeSchedule::Clock::duration> ProbeSchedule::Left(std::uint32_t id,
                                                                  Clock::time_point now) const {
    const auto found = slots.find(id);
    if (found == slots.end() || !found->second.watched || found->second.running) {
        return std::nullopt;
    }
    if (now >= found->second.due) return Clock::duration::zero();
    return found->second.due - now;
}

}  // namespace pelorin
