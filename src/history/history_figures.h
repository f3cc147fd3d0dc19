#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/history_record.h"

namespace pelorin {

// What the history window shows of a span of records (in time order, as the store reads them).

// Reached probes as a share of all probes in [fromMs, toMs), 0 to 100; nullopt when there was
// no probe at all: a span nothing watched is not 100 % up.
std::optional<double> UpPercent(const std::vector<HistoryRecord>& records, std::int64_t fromMs,
                                std::int64_t toMs);

struct Outage {
    std::int64_t startMs = 0;  // the first failed probe of the run that raised the alarm
    std::optional<std::int64_t> endMs;  // the recovery; none while it lasts
    std::uint8_t firstReason = 0;       // that first failed probe's reason
};

// From each alarm to its recovery.
std::vector<Outage> Outages(const std::vector<HistoryRecord>& records);

struct RoundTripBucket {
    std::int64_t startMs = 0;
    std::size_t probes = 0;  // reached probes in it; 0 is a gap in the chart
    std::uint32_t minMs = 0;
    std::uint32_t medianMs = 0;
    std::uint32_t maxMs = 0;
};

// The round trips of reached probes in buckets of bucketMs from fromMs up to toMs.
std::vector<RoundTripBucket> RoundTripBuckets(const std::vector<HistoryRecord>& records,
                                              std::int64_t fromMs, std::int64_t toMs,
                                              std::int64_t bucketMs);

// A bucket count beyond what any screen draws is a caller's mistake, not a chart.
inline constexpr std::size_t kMaxChartBuckets = 10000;

// ISO 8601 with the local offset, as spreadsheets read it: 2026-12-13T08:05:09+08:00.
std::string IsoLocalTime(std::int64_t timeMs, int offsetMinutes);

}  // namespace pelorin
