/*
 * Maps window handles to message handlers held in a State that the registry shares with the
 * closures PostMessage queues. Register hands out handles from a counter that skips 0, and
 * Unregister removes a handle. Each posted closure holds only a weak pointer to the State and
 * looks its handle up when the UI thread runs it. A message whose handle was unregistered, or
 * whose registry was destroyed, in the meantime is dropped.
 */
#include "link/WindowRegistry.h"

#include <map>
#include <mutex>

struct TWindowRegistry::State {
    std::mutex mutex;
    std::map<TWindowHandle, std::shared_ptr<TWindowMessageHandler>> windows;
    TWindowHandle next = 1;
};

TWindowRegistry::TWindowRegistry(TDispatcher& dispatcher)
    : dispatcher_(dispatcher), state_(std::make_shared<State>()) {}

// Clears under the lock, so closures already queued, which may still lock the State, find no
// handler.
TWindowRegistry::~TWindowRegistry() {
    std::lock_guard lk(state_->mutex);
    state_->windows.clear();  // messages still queued find nobody
}

TWindowHandle TWindowRegistry::Register(TWindowMessageHandler handler) {
    std::lock_guard lk(state_->mutex);
    TWindowHandle h = state_->next++;
    // Skips 0, the value meaning no window, should the counter wrap around.
    if (h == 0) h = state_->next++;
    state_->windows[h] = std::make_shared<TWindowMessageHandler>(std::move(handler));
    return h;
}

void TWindowRegistry::Unregister(TWindowHandle handle) {
    std::lock_guard lk(state_->mutex);
    state_->windows.erase(handle);
}

void TWindowRegistry::PostMessage(TWindowHandle handle, unsigned msg, std::uint32_t wParam,
                                  std::int32_t lParam) {
    if (handle == 0) return;
    // A weak pointer: the closure may run after the registry and its State are gone.
    std::weak_ptr<State> weak = state_;
    dispatcher_.Post([weak, handle, msg, wParam, lParam] {
        auto state = weak.lock();
        if (!state) return;
        std::shared_ptr<TWindowMessageHandler> handler;
        {
            std::lock_guard lk(state->mutex);
            auto it = state->windows.find(handle);
            if (it == state->windows.end()) return;
            // The handler is copied out and called after the lock is released. It therefore stays
            // alive through the call, and it may Register or Unregister, itself included, without
            // deadlock.
            handler = it->second;
        }
        if (*handler) (*handler)(msg, wParam, lParam);
    });
}
