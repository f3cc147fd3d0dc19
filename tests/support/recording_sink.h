#pragma once

#include <functional>
#include <string>
#include <vector>

#include "protocol/session_sink.h"

namespace pelorin::testing {

// Records every call of a session in order: reports as their text, the two notifications by
// name. A hook may act on a report (cancel, let go of the session) as an owner would.
class RecordingSink : public SessionSink {
public:
    void Report(const std::string& text) override {
        events.push_back(text);
        if (onReport) onReport(text);
    }
    void OnConnected() override { events.push_back("<OnConnected>"); }
    void OnDisconnected() override {
        events.push_back("<OnDisconnected>");
        if (onDisconnected) onDisconnected();
    }

    bool Has(const std::string& event) const {
        for (const std::string& e : events) {
            if (e == event) return true;
        }
        return false;
    }

    std::vector<std::string> events;
    std::function<void(const std::string&)> onReport;
    std::function<void()> onDisconnected;
};

}  // namespace pelorin::testing
