/*
 * Keeps the window's server list and its pick in step with the strip and the commands. UseServers
 * replaces the list and keeps the pick by id, and PickServer hands the picked server to the
 * commands. A name from the command line or a second start is stored by RequestServer and looked
 * up later, when the posted message arrives.
 */
#include "console/console_dialog_win32.h"

#include "console/server_pick.h"
#include "console/single_instance_win32.h"
#include "dialogs/server_texts_win32.h"
#include "resources/resource_ids.h"
#include "servers/server_list_rules.h"
#include "win/dialog.h"
#include "win/window_text.h"

#include <algorithm>
#include <utility>

namespace pelorin {
namespace {

// Posted to the window itself: a requested server is picked, or refused in a message box,
// once the window runs its own loop and not inside a second start's message.
constexpr UINT kServerRequestMessage = WM_APP + 61;

// One strip row per server, in list order.
std::vector<ServerStripRow> StripRows(const std::vector<ServerEntry>& servers) {
    std::vector<ServerStripRow> rows;
    rows.reserve(servers.size());
    for (const ServerEntry& server : servers)
        rows.push_back({server.id, DisplayName(server), ServerPlace(server)});
    return rows;
}

}  // namespace

void ConsoleDialog::UseServers(std::vector<ServerEntry> list) {
    // An empty list gets one default entry, so front() below is valid.
    if (list.empty()) list.emplace_back();
    // The id is taken before the list is replaced, so KeepPick can find the same server in the new
    // list.
    const std::uint32_t pickedId = picked < servers.size() ? servers[picked].id : 0;
    servers = std::move(list);
    servers.front().address = settings.serverAddress;
    servers.front().interval = settings.monitorInterval;
    picked = KeepPick(servers, pickedId);
    if (Handle()) ShowServers(StripRows(servers), picked);
    PickServer(picked);
}

bool ConsoleDialog::PickServer(std::size_t index) {
    if (index >= servers.size()) return false;
    picked = index;
    const ServerEntry& server = servers[index];
    std::optional<ServerKey> other;
    // The first server goes as no key, and any other as its address and port. The first server's
    // port is passed in either case.
    if (index != 0) other = ServerKey{server.address, static_cast<unsigned>(server.port)};
    commands.SelectServer(other, static_cast<unsigned>(servers.front().port));
    if (Handle()) Strip().Select(index);
    return true;
}

void ConsoleDialog::RequestServer(std::string name) {
    requestedServer = std::move(name);
    // Without a window, the name just waits in requestedServer. A second request before the
    // message arrives replaces the first name.
    if (Handle()) ::PostMessageW(Handle(), kServerRequestMessage, 0, 0);
}

bool ConsoleDialog::OnServerRequestMessage(UINT message, LPARAM lParam, LRESULT& result) {
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!data || data->dwData != kServerRequestTag) return false;
        // No server has a longer name: past the bound, the refusal quotes the name cut there.
        const std::size_t size = std::min<std::size_t>(data->cbData, kMaxServerNameBytes + 1);
        RequestServer(data->lpData ? std::string(static_cast<const char*>(data->lpData), size)
                                   : std::string());
        result = TRUE;
        return true;
    }
    if (message != kServerRequestMessage) return false;
    result = 0;
    if (!requestedServer) return true;
    // Taken out before the lookup, so a second posted message for the same request finds nothing
    // and returns.
    const std::string name = std::exchange(requestedServer, std::nullopt).value();
    if (const std::optional<std::size_t> found = FindServerByName(servers, name)) {
        PickServer(*found);
        return true;
    }
    win::ShowMessageBox(Handle(), dialogs::ResourceText(IDS_SERVER_NOT_FOUND, {name}),
                        win::WindowText(Handle()), MB_OK | MB_ICONEXCLAMATION);
    return true;
}

}  // namespace pelorin
