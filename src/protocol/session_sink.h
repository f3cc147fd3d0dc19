#pragma once

#include <string>

namespace pelorin {

// How a session reports to its owner. Texts are UTF-8 and follow the pane's line grammar:
// "|||" a received line, "ERR-" an error, "L|||" an alternative reply, "WARN" a warning,
// anything else plain. A text is a format text without arguments: "%%" stands for one "%".
class SessionSink {
public:
    virtual ~SessionSink() = default;
    virtual void Report(const std::string& text) = 0;
    virtual void OnConnected() = 0;
    virtual void OnDisconnected() = 0;
};

}  // namespace pelorin
