#include "accounts/bulk_pacing.h"

namespace pelorin {

BulkPacer::BulkPacer(unsigned perSecond)
    : interval(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(1.0 / (perSecond == 0 ? 1 : perSecond)))) {}

std::uint32_t BulkPacer::WaitBeforeNext() {
    const auto now = std::chrono::steady_clock::now();
    if (!started) {
        started = true;
        next = now + interval;
        return 0;
    }
    if (next <= now) {
        // Behind (a slow reply): the pace starts again from here, no burst to catch up.
        next = now + interval;
        return 0;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
    next += interval;
    return static_cast<std::uint32_t>(wait.count());
}

}  // namespace pelorin
