/*
 * Derives chart and summary figures from history records, taken in the order given. It computes
 * the share of probes that reached the server over a window, the outages bounded by alarm and
 * recovery records, and the minimum, median and maximum round trip per time bucket. It also
 * formats a millisecond time as an ISO 8601 local timestamp.
 */
#include "history/history_figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/time_of_day.h"

namespace pelorin {

std::optional<double> UpPercent(const std::vector<HistoryRecord>& records, std::int64_t fromMs,
                                std::int64_t toMs) {
    std::size_t probes = 0;
    std::size_t reached = 0;
    for (const HistoryRecord& record : records) {
        // The window is half-open, including fromMs and excluding toMs, and only probe records
        // count. Example: 3 reached out of 4 gives 75.0.
        if (record.kind != HistoryKind::kProbe || record.timeMs < fromMs || record.timeMs >= toMs) continue;
        ++probes;
        if (record.Reached()) ++reached;
    }
    // An empty window gives no figure rather than 0 %.
    if (probes == 0) return std::nullopt;
    return 100.0 * static_cast<double>(reached) / static_cast<double>(probes);
}

std::vector<Outage> Outages(const std::vector<HistoryRecord>& records) {
    std::vector<Outage> outages;
    // The first failed probe of the current run of failures, while there is one.
    bool failing = false;
    Outage next;
    bool open = false;
    for (const HistoryRecord& record : records) {
        switch (record.kind) {
            case HistoryKind::kProbe:
                if (record.Reached()) {
                    failing = false;
                } else if (!failing) {
                    failing = true;
                    // Only the first failure of a run is remembered; later failures leave its time
                    // and reason unchanged.
                    next = {record.timeMs, std::nullopt, record.reason};
                }
                break;
            case HistoryKind::kAlarm:
                if (open) break;
                // An alarm opens an outage dated from the first failed probe of the current run.
                // If no failing probe precedes it, the outage is dated from the alarm itself with
                // reason 0. Further alarms are ignored while an outage is open.
                outages.push_back(failing ? next : Outage{record.timeMs, std::nullopt, 0});
                open = true;
                break;
            case HistoryKind::kRecovered:
                // A recovery closes the last outage. An outage that is never recovered keeps an
                // empty endMs.
                if (open) outages.back().endMs = record.timeMs;
                open = false;
                break;
            default:
                break;
        }
    }
    return outages;
}

std::vector<RoundTripBucket> RoundTripBuckets(const std::vector<HistoryRecord>& records,
                                              std::int64_t fromMs, std::int64_t toMs,
                                              std::int64_t bucketMs) {
    if (bucketMs <= 0 || toMs <= fromMs) return {};
    // Rounds up so a partial last bucket is kept: from 0 to 250 with 100 ms buckets gives 3
    // buckets, the last covering 200 to 250.
    const auto count = static_cast<std::size_t>((toMs - fromMs + bucketMs - 1) / bucketMs);
    // Too many buckets returns nothing rather than a partial chart.
    if (count > kMaxChartBuckets) return {};
    std::vector<std::vector<std::uint32_t>> times(count);
    for (const HistoryRecord& record : records) {
        if (record.kind != HistoryKind::kProbe || !record.Reached() || record.timeMs < fromMs ||
            record.timeMs >= toMs) {
            continue;
        }
        // timeMs was checked to lie in [fromMs, toMs), so the index is always below count.
        times[static_cast<std::size_t>((record.timeMs - fromMs) / bucketMs)].push_back(record.totalMs);
    }
    std::vector<RoundTripBucket> buckets(count);
    for (std::size_t i = 0; i < count; ++i) {
        RoundTripBucket& bucket = buckets[i];
        bucket.startMs = fromMs + static_cast<std::int64_t>(i) * bucketMs;
        std::vector<std::uint32_t>& in = times[i];
        bucket.probes = in.size();
        if (in.empty()) continue;
        const auto [low, high] = std::minmax_element(in.begin(), in.end());
        bucket.minMs = *low;
        bucket.maxMs = *high;
        // Partially sorts up to the upper middle element: for 10, 20, 30, 40 the reported median
        // is 30.
        std::nth_element(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(in.size() / 2), in.end());
        bucket.medianMs = in[in.size() / 2];
    }
    return buckets;
}

std::string IsoLocalTime(std::int64_t timeMs, int offsetMinutes) {
    constexpr std::int64_t kMsPerDay = 86400000;
    const std::int64_t local = timeMs + static_cast<std::int64_t>(offsetMinutes) * 60000;
    std::int64_t days = local / kMsPerDay;
    std::int64_t msOfDay = local % kMsPerDay;
    // Floors the division for times before the epoch: local -1 ms gives days -1 and msOfDay
    // 86399999, which is 23:59:59 of the day before.
    if (msOfDay < 0) msOfDay += kMsPerDay, --days;
    const CalendarDay date = CivilDayFromDays(days);
    const int seconds = static_cast<int>(msOfDay / 1000);
    char text[48];
    // Milliseconds are dropped, and an offset of -330 minutes prints as -05:30.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", date.year, date.month,
                  date.day, seconds / 3600, seconds / 60 % 60, seconds % 60, offsetMinutes < 0 ? '-' : '+',
                  std::abs(offsetMinutes) / 60, std::abs(offsetMinutes) % 60);
    return text;
}

}  // namespace pelorin
