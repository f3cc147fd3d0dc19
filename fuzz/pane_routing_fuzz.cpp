// The pane's routing and display form of any report: no fault, the cap holds, and nothing
// shown carries a control character.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/pane_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view report(reinterpret_cast<const char*>(data), size);
    static pelorin::PaneModel pane([] { return pelorin::TimeOfDay{}; });
    pane.Report(report);
    const pelorin::RoutedLine routed = pelorin::RouteReport(report);
    for (const char c : pelorin::DisplayForm(routed.text)) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) std::abort();
    }
    if (pane.Entries().size() > pelorin::kPaneCapacity) std::abort();
    return 0;
}
