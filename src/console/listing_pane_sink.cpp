#include "console/listing_pane_sink.h"

namespace pelorin {

void ListingPaneSink::Report(const std::string& text) {
    // A report whose line was never settled is not lost, nor put out of order.
    Release();
    held = text;
}

void ListingPaneSink::OnConnected() {
    Release();
    pane.OnConnected();
}

void ListingPaneSink::OnDisconnected() {
    Release();
    pane.OnDisconnected();
}

void ListingPaneSink::Settle(bool namesAccount) {
    if (!held) return;
    if (namesAccount) {
        held.reset();
        ++keptOut;
        return;
    }
    Release();
}

std::size_t ListingPaneSink::Finish() {
    Release();
    const std::size_t count = keptOut;
    keptOut = 0;
    return count;
}

void ListingPaneSink::Release() {
    if (!held) return;
    std::string text = std::move(*held);
    held.reset();
    pane.Report(text);
}

}  // namespace pelorin
