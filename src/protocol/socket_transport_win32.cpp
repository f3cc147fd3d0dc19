#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "protocol/background_lookup.h"
#include "protocol/peer_address.h"
#include "protocol/socket_connect.h"
#include "win/handles.h"
#include "win/window_base.h"

namespace pelorin {
namespace {

constexpr UINT kSocketMessage = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"PelorinSocketTransport";
constexpr long kAllSocketEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
// A belt for the waits: a wake-up that never comes costs at most one slice.
constexpr DWORD kWaitSliceMs = 250;

class Win32SocketTransport final : public SocketTransport, private win::WindowBase {
public:
    Win32SocketTransport(TransportEvents& owner, AddressFamilies familiesValue,
                         NameResolver resolverValue)
        : events(owner), families(familiesValue), resolver(std::move(resolverValue)) {
        cancelEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // Message-only: the socket's notifications reach the thread's queue without a
        // visible window.
        CreateMessageOnly(kWindowClass);
        window = Handle();
    }

    ~Win32SocketTransport() override {
        Close();
        DestroyWindow();
        if (cancelEvent != nullptr) ::CloseHandle(cancelEvent);
    }

    Win32SocketTransport(const Win32SocketTransport&) = delete;
    Win32SocketTransport& operator=(const Win32SocketTransport&) = delete;

    bool Create() override { return OpenSocket(AF_INET); }

    ConnectResult Connect(const std::string& host, unsigned port,
                          std::uint32_t timeoutMs) override {
        if (!IsOpen() || CancelRequested()) return ConnectResult::kFailed;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        return ConnectToHost(
            host, port, families, deadline,
            [&](std::vector<PeerAddress>& peers) { return LookUp(host, port, deadline, peers); },
            [this](const PeerAddress& peer, std::uint32_t shareMs) {
                return ConnectOne(peer, shareMs);
            },
            [this] { return CancelRequested(); });
    }

    bool IsOpen() const override { return socket != INVALID_SOCKET; }

    ReceiveResult Receive(char* buffer, std::size_t capacity, std::size_t& received) override {
        received = 0;
        if (!IsOpen()) return ReceiveResult::kFailed;
        const int count = ::recv(socket, buffer,
                                 static_cast<int>(std::min<std::size_t>(capacity, 0x7FFFFFFF)), 0);
        if (count > 0) {
            received = static_cast<std::size_t>(count);
            return ReceiveResult::kData;
        }
        if (count == 0) return ReceiveResult::kPeerClosed;
        return ::WSAGetLastError() == WSAEWOULDBLOCK ? ReceiveResult::kWouldBlock
                                                     : ReceiveResult::kFailed;
    }

    bool SendAll(const char* data, std::size_t length) override {
        while (length > 0) {
            if (!IsOpen() || CancelRequested()) return false;
            const int chunk = static_cast<int>(std::min<std::size_t>(length, 0x10000));
            const int count = ::send(socket, data, chunk, 0);
            if (count > 0) {
                data += count;
                length -= static_cast<std::size_t>(count);
            } else if (count == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
                // FD_WRITE, a swallowed close or the slice's end: try the send again, which
                // fails for good on a dead connection.
                int error = 0;
                WaitForSocketEvent(FD_WRITE, kWaitSliceMs, error);
            } else {
                return false;
            }
        }
        return true;
    }

    bool IsBroken() override {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket, &readable);
        timeval zero{0, 0};
        if (::select(0, &readable, nullptr, nullptr, &zero) != 1) return false;
        char byte = 0;
        const int count = ::recv(socket, &byte, 1, MSG_PEEK);
        if (count > 0) return false;
        if (count == 0) return true;
        const int error = ::WSAGetLastError();
        return error == WSAEINVAL || error == WSAENETRESET || error == WSAECONNABORTED ||
               error == WSAECONNRESET;
    }

    void Close() override {
        if (socket == INVALID_SOCKET) return;
        ::closesocket(socket);
        socket = INVALID_SOCKET;
        // The next socket may get the same handle: what is still queued for this one must not
        // pass for its news (a late FD_CONNECT of an address given up on, say).
        MSG stale;
        while (window != nullptr &&
               ::PeekMessageW(&stale, window, kSocketMessage, kSocketMessage, PM_REMOVE)) {
            if (stale.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(stale.wParam));
                break;
            }
        }
    }

    void WaitForLine(std::uint32_t timeoutMs) override {
        if (!IsOpen() || CancelRequested()) return;
        inLineWait = true;
        DispatchAllMessages();
        inLineWait = false;
        if (deferredClose != 0) {
            // Queued again for later; the line loop reads what is left first.
            ::PostMessageW(window, kSocketMessage, static_cast<WPARAM>(socket), deferredClose);
            deferredClose = 0;
            return;
        }
        if (!IsOpen() || CancelRequested()) return;
        ::MsgWaitForMultipleObjectsEx(1, &cancelEvent, std::min<DWORD>(timeoutMs, kWaitSliceMs),
                                      QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }

    void DeliverNotifications(std::uint32_t timeoutMs) override {
        const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
        for (;;) {
            if (!IsOpen() || CancelRequested()) return;
            DispatchAllMessages();
            const ULONGLONG now = ::GetTickCount64();
            if (!IsOpen() || CancelRequested() || now >= deadline) return;
            const auto remaining = static_cast<DWORD>(deadline - now);
            ::MsgWaitForMultipleObjectsEx(1, &cancelEvent, std::min(remaining, kWaitSliceMs),
                                          QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
    }

    void Cancel() override {
        cancelled.store(true);
        if (cancelEvent != nullptr) ::SetEvent(cancelEvent);
    }

    bool CancelRequested() const override { return cancelled.load(); }

private:
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message != kSocketMessage) return false;
        OnSocketMessage(wParam, lParam);
        result = 0;
        return true;
    }

    void OnSocketMessage(WPARAM wParam, LPARAM lParam) {
        // A notification still queued for a socket closed since then is stale.
        if (!IsOpen() || static_cast<SOCKET>(wParam) != socket) return;
        switch (WSAGETSELECTEVENT(lParam)) {
            case FD_CLOSE:
                // Winsock may post the close before the line loop has read the data that came
                // ahead of it (a 221 line and the server's close arrive together): inside the
                // line wait the close waits until that data has been read.
                if (inLineWait && HasUnreadData()) {
                    deferredClose = lParam;
                    break;
                }
                events.OnTransportClose();
                break;
            case FD_CONNECT:
                if (WSAGETSELECTERROR(lParam) == 0) events.OnTransportConnect();
                break;
            default:
                break;  // reads and writes are driven by the line and send loops
        }
    }

    bool HasUnreadData() {
        u_long unread = 0;
        return ::ioctlsocket(socket, FIONREAD, &unread) == 0 && unread > 0;
    }

    // Removes and dispatches every message of the thread. A WM_QUIT is put back and the run
    // cancelled, so the owner's loop still sees it once the session has unwound.
    void DispatchAllMessages() {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                Cancel();
                ::PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }

    // The name's addresses, looked up on a thread this wait can give up on (Wine's
    // GetAddrInfoExW has no time-out of its own); only repainting happens meanwhile.
    // kConnected when the lookup answered.
    ConnectResult LookUp(const std::string& host, unsigned port,
                         std::chrono::steady_clock::time_point deadline,
                         std::vector<PeerAddress>& peers) {
        const auto answered =
            std::make_shared<win::KernelHandle>(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!*answered) return ConnectResult::kFailed;
        std::optional<BackgroundLookup> lookup;
        try {
            lookup.emplace(resolver, host, port, families, [answered] { ::SetEvent(answered->Get()); });
        } catch (const std::exception&) {
            return ConnectResult::kFailed;
        }
        while (!lookup->Done()) {
            if (CancelRequested()) return ConnectResult::kNameLookupTimedOut;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return ConnectResult::kNameLookupTimedOut;
            DispatchPaintMessages();
            const HANDLE waits[2] = {answered->Get(), cancelEvent};
            ::MsgWaitForMultipleObjectsEx(2, waits,
                                          std::min<DWORD>(static_cast<DWORD>(left.count()),
                                                          kWaitSliceMs),
                                          QS_PAINT, 0);
        }
        peers = lookup->Addresses();
        return peers.empty() ? ConnectResult::kNameNotFound : ConnectResult::kConnected;
    }

    ConnectResult ConnectOne(const PeerAddress& peer, std::uint32_t timeoutMs) {
        // A socket that has tried a connect cannot try another, and the first one is made
        // for IPv4.
        if ((socketTried || peer.Family() != socketFamily) && !OpenSocket(peer.Family())) {
            return ConnectResult::kFailed;
        }
        socketTried = true;
        if (::connect(socket, peer.Get(), peer.length) == 0) {
            return ConnectResult::kConnected;
        }
        if (::WSAGetLastError() != WSAEWOULDBLOCK) return Refusal(::WSAGetLastError());
        // A close seen meanwhile is swallowed; the connect's own result still follows.
        const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
        for (;;) {
            const ULONGLONG now = ::GetTickCount64();
            if (now >= deadline) return ConnectResult::kTimedOut;
            int error = 0;
            if (WaitForSocketEvent(FD_CONNECT, static_cast<DWORD>(deadline - now), error)) {
                return error == 0 ? ConnectResult::kConnected : Refusal(error);
            }
            if (CancelRequested()) return ConnectResult::kFailed;
        }
    }

    // What a connect error of Windows Sockets says about the server.
    ConnectResult Refusal(int error) {
        switch (error) {
            case WSAECONNREFUSED:
                return ConnectResult::kRefused;
            case WSAENETUNREACH:
            case WSAEHOSTUNREACH:
            case WSAENETDOWN:
            case WSAEHOSTDOWN:
                return ConnectResult::kNoRoute;
            default:
                return ConnectResult::kFailed;
        }
    }

    void DispatchPaintMessages() {
        MSG message;
        while (::PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
            if (PutBackQuit(message)) return;
            ::DispatchMessageW(&message);
        }
    }

    // A filtered peek still hands over WM_QUIT: put back and the run cancelled, as in
    // DispatchAllMessages, so that the owner's loop sees it. True when it was one.
    bool PutBackQuit(const MSG& message) {
        if (message.message != WM_QUIT) return false;
        Cancel();
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return true;
    }

    // The connect and send waits: consumes this socket's own notifications (the awaited one
    // ends the wait, a close is swallowed, others are posted again afterwards) and lets
    // windows repaint; input and timers stay queued. True when the awaited event came; false
    // on cancel, or after a swallowed close or maxMs when the caller can retry.
    bool WaitForSocketEvent(long awaited, DWORD maxMs, int& error) {
        std::vector<MSG> held;
        bool arrived = false;
        bool closeSeen = false;
        const ULONGLONG deadline = ::GetTickCount64() + maxMs;
        while (!arrived && !closeSeen && !CancelRequested()) {
            MSG message;
            while (::PeekMessageW(&message, window, kSocketMessage, kSocketMessage, PM_REMOVE)) {
                if (PutBackQuit(message)) break;
                if (static_cast<SOCKET>(message.wParam) != socket) continue;
                const long event = WSAGETSELECTEVENT(message.lParam);
                if (event == awaited) {
                    error = WSAGETSELECTERROR(message.lParam);
                    arrived = true;
                    break;
                }
                if (event == FD_CLOSE) {
                    closeSeen = true;
                } else {
                    held.push_back(message);
                }
            }
            if (arrived || closeSeen) break;
            DispatchPaintMessages();
            const ULONGLONG now = ::GetTickCount64();
            if (maxMs != INFINITE && now >= deadline) break;
            const DWORD slice = maxMs == INFINITE
                                    ? kWaitSliceMs
                                    : std::min(static_cast<DWORD>(deadline - now), kWaitSliceMs);
            ::MsgWaitForMultipleObjectsEx(1, &cancelEvent, slice, QS_POSTMESSAGE | QS_PAINT, 0);
        }
        for (const MSG& kept : held) {
            ::PostMessageW(window, kept.message, kept.wParam, kept.lParam);
        }
        return arrived;
    }

    // A stream socket of `family` bound to any local address, its events posted to the window.
    bool OpenSocket(int family) {
        Close();
        if (window == nullptr || cancelEvent == nullptr) return false;
        socket = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
        if (socket == INVALID_SOCKET) return false;
        const PeerAddress any = AnyAddress(family);
        // WSAAsyncSelect also makes the socket non-blocking.
        if (::bind(socket, any.Get(), any.length) != 0 ||
            ::WSAAsyncSelect(socket, window, kSocketMessage, kAllSocketEvents) != 0) {
            Close();
            return false;
        }
        socketFamily = family;
        socketTried = false;
        return true;
    }

    TransportEvents& events;
    const AddressFamilies families;
    const NameResolver resolver;
    int socketFamily = AF_INET;
    bool socketTried = false;
    HWND window = nullptr;
    HANDLE cancelEvent = nullptr;
    SOCKET socket = INVALID_SOCKET;
    std::atomic<bool> cancelled{false};
    bool inLineWait = false;
    LPARAM deferredClose = 0;
};

}  // namespace

std::unique_ptr<SocketTransport> MakeSocketTransportWith(TransportEvents& events,
                                                         AddressFamilies families,
                                                         NameResolver resolver) {
    return std::make_unique<Win32SocketTransport>(events, families, std::move(resolver));
}

}  // namespace pelorin
