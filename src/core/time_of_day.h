#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pelorin {

// The local time of day that stamps every line the console's pane and pelorin-admin show.
struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};
using TimeOfDayClock = std::function<TimeOfDay()>;

// The local wall-clock time.
TimeOfDay LocalTimeOfDay();

// The local wall-clock time, converted once per second. A flood stamps thousands of lines a
// second, and the conversion costs more than the rest of a write.
class LocalClock {
public:
    TimeOfDay operator()();

private:
    std::int64_t second = -1;
    TimeOfDay time;
};

// "[HH:MM:SS] " for a time of day.
std::string FormatStamp(int hour, int minute, int second);

}  // namespace pelorin
