#include "ui/busy_cursor.h"

#include <QApplication>

namespace quill {

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

CommandSender withBusyCursor(CommandSender send) {
  return [send = std::move(send)](const std::string& address, const WSCommandContext& request,
                                  ProxyUse use) {
    BusyCursor busy;
    return send(address, request, use);
  };
}

}  // namespace quill
