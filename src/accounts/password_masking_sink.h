#pragma once

#include <string>

#include "protocol/session_sink.h"

namespace pelorin {

// Passes a row's session on to the pane with the row's password masked in every report: a
// server that quotes the password back (a generated one above all, which belongs in its
// private file alone) must not put it on the screen. Outlives the session it is given to.
class PasswordMaskingSink : public SessionSink {
public:
    explicit PasswordMaskingSink(SessionSink& pane) : pane(pane) {}

    // The password of the row whose session reports next.
    void Mask(std::string password) { secret = std::move(password); }

    void Report(const std::string& text) override;
    void OnConnected() override { pane.OnConnected(); }
    void OnDisconnected() override { pane.OnDisconnected(); }

private:
    SessionSink& pane;
    std::string secret;
};

}  // namespace pelorin
