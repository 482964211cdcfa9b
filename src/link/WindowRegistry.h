#pragma once
// Window handles and posted messages. A window registers a handler and gets
// a handle that it passes with its station commands; the station posts
// WM_INV_RESPONSE to that handle. Delivery runs later on the UI thread
// through the dispatcher; a message for a handle that has been unregistered
// by then is dropped.
#include "link/Dispatcher.h"

#include <cstdint>
#include <functional>
#include <memory>

using TWindowHandle = std::uint32_t;  // 0 = no window

constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_INV_RESPONSE = WM_USER + 1;  // 1025

// WParam of WM_INV_RESPONSE: group character code * 65536 + number.
constexpr std::uint32_t InvResponseWParam(char group, int number) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(group)) * 65536u +
           (static_cast<std::uint32_t>(number) & 0xFFFFu);
}

using TWindowMessageHandler =
    std::function<void(unsigned Msg, std::uint32_t WParam, std::int32_t LParam)>;

class TWindowRegistry {
public:
    explicit TWindowRegistry(TDispatcher& dispatcher);
    ~TWindowRegistry();
    TWindowRegistry(const TWindowRegistry&) = delete;
    TWindowRegistry& operator=(const TWindowRegistry&) = delete;

    // UI thread. Handles are never 0 and never reused.
    TWindowHandle Register(TWindowMessageHandler handler);
    void Unregister(TWindowHandle handle);

    // Any thread: queues the message for the UI thread.
    void PostMessage(TWindowHandle handle, unsigned msg, std::uint32_t wParam,
                     std::int32_t lParam);

private:
    struct State;
    TDispatcher& dispatcher_;
    std::shared_ptr<State> state_;
};
