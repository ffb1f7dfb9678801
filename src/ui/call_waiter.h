#pragma once
// How the windows wait for a server call: the transfer runs on a worker
// thread while this thread waits in a local event loop, so the windows repaint
// and the logic stays sequential. A call that takes longer than half a second
// shows a modal progress dialog with its purpose, the bytes moved, the time
// taken and "取消".
#include <functional>
#include <string>

#include "base/call_progress.h"

namespace quill {

// How long a call runs before its progress dialog appears.
inline constexpr int kProgressDialogDelayMs = 500;

// Runs `transfer` (which must not throw) on a worker thread and returns once
// it has ended.
void waitForCallInWindow(const std::string& purpose, CallProgress& progress,
                         const std::function<void()>& transfer);

}  // namespace quill
