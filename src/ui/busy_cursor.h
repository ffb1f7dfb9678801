#pragma once
// The busy cursor of server calls: shown for exactly as long as a command is
// on its way, so that a prompt in between (the password) has its normal cursor.
#include <utility>

namespace quill {

class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Whether the caller runs on the window's own thread, the only one that may
// set a cursor.
bool onWindowThread();

// A sender (any function object, such as a CommandSender) that shows the busy
// cursor around every call it makes on the window's own thread. A command the
// window waits for on a worker thread has its cursor from the waiter.
template <class Send>
Send withBusyCursor(Send send) {
  return [send = std::move(send)](auto&&... args) {
    if (!onWindowThread()) return send(std::forward<decltype(args)>(args)...);
    BusyCursor busy;
    return send(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace quill
