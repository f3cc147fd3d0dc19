#pragma once

#include "core/rect.h"
#include "win/handles.h"

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelorin {

// How the state shown for a server reads, which gives it its colour.
enum class ServerSeverity {
    kUnknown,  // not probed yet, or monitoring off: grey
    kGood,     // answered: green
    kWarning,  // answered, but not as it should: orange
    kFailing,  // not reached: red
};

// One server as the strip lists it.
struct ServerStripRow {
    std::uint32_t id = 0;
    std::string name;   // as the window shows it: the address for a server without a name
    std::string place;  // "address:port"
};

// The console window's server strip: the label "伺服器(&V)" over a report list of the
// servers (name, address:port, state), whose selected row is the server the commands act on.
// It exists only while the list holds two servers or more; the window makes room for it.
class ServerStrip {
public:
    ServerStrip() = default;
    ServerStrip(const ServerStrip&) = delete;
    ServerStrip& operator=(const ServerStrip&) = delete;

    // The height of the band the strip takes at `dpi`, its margins included.
    static int BandHeight(int dpi);

    // Makes the label and the list as children of `parent`, in the controls' font of
    // `fontFrom`; false when the list could not be made.
    bool Create(HWND parent, HWND fontFrom);
    void Destroy();
    bool Exists() const { return static_cast<bool>(list); }
    HWND List() const { return list.Get(); }
    HWND Label() const { return label.Get(); }

    // Places the label and the list in `band` (the parent's client coordinates) at `dpi`.
    void Place(const Rect& band, int dpi);

    // Lists `rows` with `picked` selected. A server listed before keeps the state it had;
    // a new one shows "尚未偵測".
    void SetRows(const std::vector<ServerStripRow>& rows, std::size_t picked);
    // Selects the row without telling the pick handler.
    void Select(std::size_t index);
    std::optional<std::size_t> Selected() const;
    // The state column of the server with `id`; false when the strip does not list it.
    bool SetState(std::uint32_t id, const std::string& text, ServerSeverity severity);
    // The state column of row `index` as shown.
    std::string StateText(std::size_t index) const;
    ServerSeverity StateSeverity(std::size_t index) const;

    // Called with the row the user picked (keyboard or mouse).
    void SetPickHandler(std::function<void(std::size_t)> handler) { onPick = std::move(handler); }
    // WM_NOTIFY from the list: the state's colour, the user's pick. False when not the list's.
    bool OnNotify(const NMHDR& header, LRESULT& result);

private:
    struct Row {
        ServerStripRow server;
        std::string state;
        ServerSeverity severity = ServerSeverity::kUnknown;
    };
    void AddColumns();
    void ShowRow(std::size_t index);
    void FitColumns();
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW& draw) const;

    win::Window label;
    win::Window list;
    std::vector<Row> rows;
    // The row the commands act on; a click beside the rows selects it again.
    std::size_t picked = 0;
    bool selecting = false;
    std::function<void(std::size_t)> onPick;
};

}  // namespace pelorin
