#include "ui/busy_cursor.h"

#include <QApplication>
#include <QThread>

namespace quill {

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

CommandSender withBusyCursor(CommandSender send) {
  return [send = std::move(send)](const std::string& address, const WSCommandContext& request,
                                  ProxyUse use, CallProgress& progress) {
    // A command the window waits for on a worker thread has its cursor from
    // the waiter; only the window's own thread may set one.
    if (QThread::currentThread() != qApp->thread()) return send(address, request, use, progress);
    BusyCursor busy;
    return send(address, request, use, progress);
  };
}

}  // namespace quill
