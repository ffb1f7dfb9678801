#pragma once
// The busy cursor of server calls: shown for exactly as long as a command is
// on its way, so that a prompt in between (the password) has its normal cursor.
#include "server/commands.h"

namespace quill {

class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// A sender that shows the busy cursor around every command it sends on the
// window's own thread.
CommandSender withBusyCursor(CommandSender send);

}  // namespace quill
