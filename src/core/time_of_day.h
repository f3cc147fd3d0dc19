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

struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;
};

// A time of day and the day it falls on. A clock that tells the time only gives no day (all
// zero), hence the conversion from a bare time.
struct DatedTime {
    DatedTime(TimeOfDay time = {}, CalendarDay day = {}) : time(time), day(day) {}  // NOLINT
    TimeOfDay time;
    CalendarDay day;
};
using DatedClock = std::function<DatedTime()>;

// The local wall-clock time.
TimeOfDay LocalTimeOfDay();

// The date of a day counted from 1970-01-01 (proleptic Gregorian, negative before 1970).
CalendarDay CivilDayFromDays(std::int64_t days);

// The local wall-clock time, converted once per second. A flood stamps thousands of lines a
// second, and the conversion costs more than the rest of a write.
class LocalClock {
public:
    TimeOfDay operator()() { return Dated().time; }
    // The same, with the day.
    DatedTime Dated();

private:
    std::int64_t second = -1;
    DatedTime time;
};

// LocalClock as a clock of dated times.
class LocalDatedClock {
public:
    DatedTime operator()() { return clock.Dated(); }

private:
    LocalClock clock;
};

// "[HH:MM:SS] " for a time of day.
std::string FormatStamp(int hour, int minute, int second);

}  // namespace pelorin
