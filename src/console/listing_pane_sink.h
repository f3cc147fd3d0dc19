#pragma once

#include "protocol/session_sink.h"

#include <cstddef>
#include <optional>
#include <string>

namespace pelorin {

// The pane's sink for the account list window's listing: every report passes on except the
// list reply's account lines, which the window shows instead. A hundred thousand of them
// written to the pane one by one would outlast the session's time limit. A report is held
// until the session's typed record of it, which follows each report, says whether it names an
// account (Settle).
class ListingPaneSink : public SessionSink {
public:
    explicit ListingPaneSink(SessionSink& pane) : pane(pane) {}
    ~ListingPaneSink() override { Release(); }
    ListingPaneSink(const ListingPaneSink&) = delete;
    ListingPaneSink& operator=(const ListingPaneSink&) = delete;

    void Report(const std::string& text) override;
    void OnConnected() override;
    void OnDisconnected() override;

    // The report held is the one of the line just recorded: kept out of the pane when that
    // line names an account, else passed on.
    void Settle(bool namesAccount);
    // Passes on what is still held and returns how many account lines were kept out since the
    // last call.
    std::size_t Finish();

private:
    void Release();

    SessionSink& pane;
    std::optional<std::string> held;
    std::size_t keptOut = 0;
};

}  // namespace pelorin
