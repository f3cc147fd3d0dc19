/*
 * Turns the monitor interval and one timer tick into status text and a decision to probe, with no
 * timer or window involved; AdvanceMonitor moves the caller's countdown down by one per tick.
 */
#include "console/monitor_schedule.h"

namespace pelorin {

const char kNoServerText[] = "未指定郵件主機位址...";
const char kConnectingText[] = "正在與郵件主機連線...";
const char kNegativeIntervalText[] = "監控間隔小於 0，自動監控已關閉";

std::string CountdownText(std::int32_t seconds) {
    return "距離下次連線測試還有 " + std::to_string(seconds) + " 秒...";
}

bool MonitorSwitchedOn(std::int32_t interval) {
    return interval > 0;
}

MonitorOff MonitorOffReason(std::int32_t interval) {
    if (interval > 0) return MonitorOff::kNo;
    return interval == 0 ? MonitorOff::kSwitchedOff : MonitorOff::kNegativeInterval;
}

MonitorTick AdvanceMonitor(std::int32_t& countdown, std::string_view serverAddress,
                           bool sessionBusy) {
    MonitorTick tick;
    if (serverAddress.empty()) {
        tick.statusText = kNoServerText;
        return tick;
    }
    tick.countdownMoved = true;
    // A countdown of 2 shows 2, then 1, and on the third tick stays at 0 and asks for a probe; it
    // is left at 0 here, so each later tick asks again until the caller sets it anew.
    if (countdown != 0) {
        tick.statusText = CountdownText(countdown);
        --countdown;
        return tick;
    }
    tick.statusText = kConnectingText;
    tick.startProbe = !sessionBusy;
    return tick;
}

}  // namespace pelorin
