/*
 * Decides a server's alerts from probe outcomes fed in order. OnProbe counts failures and
 * successes in a row and moves health to down after failuresBeforeAlarm failures. It moves health
 * back up after successesBeforeUp successes. Along the way it emits alarm, reminder, recovery and
 * slowness events. An event is marked quiet when muted or inside a maintenance window, but the
 * state changes the same way either way.
 */
#include "alerts/alert_rules.h"

namespace pelorin {

bool InMaintenance(const MaintenanceWindow& window, int minuteOfWeek) {
    if (window.lengthMinutes <= 0) return false;
    const int start = window.weekday * 24 * 60 + window.startMinute;
    // The double modulo keeps the result in range for negative differences: a window starting
    // Sunday 23:00 (10020) and a probe at Monday 00:30 (30) give 90, inside a 120-minute window.
    const int since = ((minuteOfWeek - start) % kMinutesPerWeek + kMinutesPerWeek) % kMinutesPerWeek;
    return since < window.lengthMinutes;
}

std::optional<AlertClock::time_point> AlertTracker::MutedUntil(AlertClock::time_point now) const {
    if (mutedUntil && *mutedUntil > now) return mutedUntil;
    return std::nullopt;
}

void AlertTracker::Acknowledge() {
    if (health == ServerHealth::kDown) acknowledged = true;
}

bool AlertTracker::Quiet(const ProbeOutcome& probe) const {
    if (MutedUntil(probe.at)) return true;
    for (const MaintenanceWindow& window : maintenance) {
        if (InMaintenance(window, probe.minuteOfWeek)) return true;
    }
    return false;
}

std::vector<AlertEvent> AlertTracker::OnProbe(const ProbeOutcome& probe) {
    std::vector<AlertEvent> events;
    const bool quiet = Quiet(probe);
    if (!probe.reached) {
        successesInRow = 0;
        // The post-increment records the time only at the first failure of a run of failures.
        if (failuresInRow++ == 0) firstFailure = probe.at;
        if (health != ServerHealth::kDown && failuresInRow >= rules.failuresBeforeAlarm) {
            health = ServerHealth::kDown;
            // With three failures needed, the server is down from the first of them, not from the
            // third.
            downSince = firstFailure;
            lastAlarm = probe.at;
            acknowledged = false;
            events.push_back({AlertKind::kAlarm, quiet, {}});
        } else if (health == ServerHealth::kDown && !acknowledged &&
                   rules.reminderEvery.count() > 0 && probe.at - *lastAlarm >= rules.reminderEvery) {
            lastAlarm = probe.at;
            events.push_back({AlertKind::kReminder, quiet, {}});
        }
        return events;
    }

    failuresInRow = 0;
    ++successesInRow;
    if (health == ServerHealth::kDown) {
        if (successesInRow >= rules.successesBeforeUp) {
            health = ServerHealth::kUp;
            const auto downFor = std::chrono::duration_cast<std::chrono::seconds>(probe.at - *downSince);
            events.push_back({AlertKind::kRecovered, quiet, downFor});
            downSince.reset();
            lastAlarm.reset();
            acknowledged = false;
        }
    } else {
        // From unknown or up, one good probe is enough; successesBeforeUp applies only when
        // leaving down.
        health = ServerHealth::kUp;
    }
    // Slowness is judged only while up, so the slow flag keeps its last value through a down
    // spell.
    if (health == ServerHealth::kUp && rules.slowAbove.count() > 0) {
        const bool nowSlow = probe.roundTrip > rules.slowAbove;
        if (nowSlow != slow) events.push_back({nowSlow ? AlertKind::kSlow : AlertKind::kSlowOver, quiet, {}});
        slow = nowSlow;
    }
    return events;
}

}  // namespace pelorin
