#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelorin {

// When a server's probes raise an alarm, and when the server counts as up again. The defaults
// are the console's own: the alarm at the first failed probe, up at the first good one, no
// reminder, no slowness warning.
struct AlertRules {
    int failuresBeforeAlarm = 1;  // failed probes in a row, 1 to 10
    int successesBeforeUp = 1;    // good probes in a row, 1 to 10
    std::chrono::minutes reminderEvery{0};       // while down; 0: off
    std::chrono::milliseconds slowAbove{0};      // a round trip above it warns; 0: off
};

inline constexpr int kMinProbesInRow = 1;
inline constexpr int kMaxProbesInRow = 10;
// A reminder more often than every minute is the alarm itself; one a day is the longest
// that still reminds.
inline constexpr std::chrono::minutes kMaxReminderEvery{24 * 60};

// A weekly time in local time when a server is being worked on: its alarms stay quiet.
struct MaintenanceWindow {
    int weekday = 0;      // 0 Monday to 6 Sunday
    int startMinute = 0;  // since midnight
    int lengthMinutes = 0;

    bool operator==(const MaintenanceWindow&) const = default;
};

inline constexpr int kMinutesPerWeek = 7 * 24 * 60;

// True when the local minute of the week (0 is Monday 00:00) falls in the window; a window
// may run past Sunday midnight into Monday.
bool InMaintenance(const MaintenanceWindow& window, int minuteOfWeek);

using AlertClock = std::chrono::system_clock;

struct ProbeOutcome {
    AlertClock::time_point at;
    int minuteOfWeek = 0;  // the same moment in local time, for maintenance windows
    bool reached = false;
    std::chrono::milliseconds roundTrip{0};
};

enum class AlertKind {
    kAlarm,      // the server went down
    kReminder,   // it is still down
    kRecovered,  // it is up again: see downFor
    kSlow,       // the round trip went above the threshold
    kSlowOver,   // and came back under it
};

struct AlertEvent {
    AlertKind kind = AlertKind::kAlarm;
    // Muted, or in a maintenance window: recorded, never sounded or shown as an alarm.
    bool quiet = false;
    std::chrono::seconds downFor{0};  // kRecovered
};

enum class ServerHealth { kUnknown, kUp, kDown };

// One server's alert state, fed each probe's outcome in order. Pure: the time is what the
// probes and calls say.
class AlertTracker {
public:
    explicit AlertTracker(AlertRules rules = {}) : rules(rules) {}

    void SetRules(const AlertRules& value) { rules = value; }
    void SetMaintenance(std::vector<MaintenanceWindow> windows) { maintenance = std::move(windows); }

    std::vector<AlertEvent> OnProbe(const ProbeOutcome& probe);

    // Quiet until `until` (AlertClock::time_point::max() until resumed).
    void Mute(AlertClock::time_point until) { mutedUntil = until; }
    void Resume() { mutedUntil.reset(); }
    std::optional<AlertClock::time_point> MutedUntil(AlertClock::time_point now) const;
    // No reminders until the server has been up again.
    void Acknowledge();

    ServerHealth Health() const { return health; }
    // When the failures that made it down began.
    std::optional<AlertClock::time_point> DownSince() const { return downSince; }
    bool Acknowledged() const { return acknowledged; }
    bool Slow() const { return slow; }

private:
    bool Quiet(const ProbeOutcome& probe) const;

    AlertRules rules;
    std::vector<MaintenanceWindow> maintenance;
    ServerHealth health = ServerHealth::kUnknown;
    int failuresInRow = 0;
    int successesInRow = 0;
    std::optional<AlertClock::time_point> firstFailure;
    std::optional<AlertClock::time_point> downSince;
    std::optional<AlertClock::time_point> lastAlarm;  // the alarm or the last reminder
    std::optional<AlertClock::time_point> mutedUntil;
    bool acknowledged = false;
    bool slow = false;
};

}  // namespace pelorin
