/*
 * Shows the wait cursor for a BusyCursor's lifetime and tells whether the caller is on the
 * application's main thread.
 */
#include "ui/busy_cursor.h"

#include <QApplication>
#include <QThread>

namespace quill {

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

bool onWindowThread() { return QThread::currentThread() == qApp->thread(); }

}  // namespace quill
