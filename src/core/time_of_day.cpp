/*
 * Converts the current time to local wall-clock time, formats "[HH:MM:SS] " stamps, and turns a
 * day count into a Gregorian date with integer arithmetic alone. LocalClock keeps its last
 * conversion keyed by the whole second, so calls within one second reuse it.
 */
#include "core/time_of_day.h"

#include <ctime>

namespace pelorin {
namespace {

void AppendTwoDigits(std::string& out, int value) {
    // The % 10 keeps a value of 100 or more to its last two digits: 123 gives "23".
    out += static_cast<char>('0' + (value / 10) % 10);
    out += static_cast<char>('0' + value % 10);
}

DatedTime LocalTimeAt(std::time_t at) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &at);
#else
    localtime_r(&at, &local);
#endif
    return {TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec},
            CalendarDay{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}};
}

}  // namespace

TimeOfDay LocalTimeOfDay() {
    return LocalTimeAt(std::time(nullptr)).time;
}

DatedTime LocalClock::Dated() {
    const std::time_t now = std::time(nullptr);
    // second starts at -1, so the first call converts unless the clock itself reports -1.
    if (static_cast<std::int64_t>(now) != second) {
        time = LocalTimeAt(now);
        second = static_cast<std::int64_t>(now);
    }
    return time;
}

std::string FormatStamp(int hour, int minute, int second) {
    std::string stamp;
    stamp.reserve(11);
    stamp += '[';
    AppendTwoDigits(stamp, hour);
    stamp += ':';
    AppendTwoDigits(stamp, minute);
    stamp += ':';
    AppendTwoDigits(stamp, second);
    stamp += "] ";
    return stamp;
}

CalendarDay CivilDayFromDays(std::int64_t days) {
    // Counting from 0000-03-01 puts each leap day at the end of its year, and era counts 400-year
    // blocks of 146097 days, floored for negative counts. Example: days 0 becomes 719468, era 4,
    // dayOfEra 135080, yearOfEra 369, dayOfYear 306, shiftedMonth 10, giving day 1, month 1 and
    // year 369 + 1600 + 1 = 1970.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<std::uint64_t>(days - era * 146097);
    const std::uint64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    CalendarDay date;
    date.day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    date.month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    date.year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 + (date.month <= 2));
    return date;
}

}  // namespace pelorin
