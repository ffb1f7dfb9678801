#include "ui/call_waiter.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "base/operator.h"
#include "ui/busy_cursor.h"

namespace quill {

namespace {

QString bytesText(long long n) {
  if (n < 1024) return QStringLiteral("%1 字节").arg(n);
  if (n < 1024 * 1024) return QStringLiteral("%1 KB").arg(n / 1024.0, 0, 'f', 1);
  return QStringLiteral("%1 MB").arg(n / (1024.0 * 1024.0), 0, 'f', 1);
}

// The modal dialog of a call under way. Closing it in any way cancels the call;
// it goes away when the transfer has ended.
class CallProgressDialog : public QDialog {
 public:
  CallProgressDialog(const std::string& purpose, CallProgress& progress, const QElapsedTimer& clock)
      : QDialog(QApplication::activeWindow()), progress_(progress), clock_(clock) {
    setObjectName("CallProgressDialog");
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setWindowModality(Qt::ApplicationModal);
    purpose_ = new QLabel(QString::fromStdString(purpose) + QStringLiteral("……"), this);
    purpose_->setObjectName("purposeLabel");
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);  // how much is left is not known
    bar->setTextVisible(false);
    bytes_ = new QLabel(this);
    bytes_->setObjectName("bytesLabel");
    elapsed_ = new QLabel(this);
    elapsed_->setObjectName("elapsedLabel");
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName("cancelButton");
    connect(cancel_, &QPushButton::clicked, this, &CallProgressDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(purpose_);
    layout->addWidget(bar);
    layout->addWidget(bytes_);
    layout->addWidget(elapsed_);
    layout->addLayout(buttons);
    setMinimumWidth(360);
    refresh();

    auto* ticker = new QTimer(this);
    connect(ticker, &QTimer::timeout, this, &CallProgressDialog::refresh);
    ticker->start(200);
  }

  void reject() override {
    if (progress_.cancelRequested()) return;
    progress_.cancel();
    cancel_->setEnabled(false);
    purpose_->setText(QStringLiteral("正在取消……"));
  }

 private:
  void refresh() {
    bytes_->setText(QStringLiteral("已发送 %1，已接收 %2")
                        .arg(bytesText(progress_.sent()), bytesText(progress_.received())));
    const qint64 s = clock_.elapsed() / 1000;
    elapsed_->setText(QStringLiteral("已用时间 %1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0')));
  }

  CallProgress& progress_;
  const QElapsedTimer& clock_;
  QLabel* purpose_;
  QLabel* bytes_;
  QLabel* elapsed_;
  QPushButton* cancel_;
};

}  // namespace

void waitForCallInWindow(const std::string& purpose, CallProgress& progress,
                         const std::function<void()>& transfer) {
  QElapsedTimer clock;
  clock.start();
  BusyCursor busy;
  QEventLoop loop;
  std::atomic<bool> done{false};
  // The worker only flags its end and wakes the loop; its results are read
  // after it has been joined.
  std::thread worker([&] {
    transfer();
    done.store(true);
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });

  // The first half second: windows repaint, but no click or key reaches them
  // (they are held back, not lost), as if the call had been instant.
  QTimer grace;
  grace.setSingleShot(true);
  QObject::connect(&grace, &QTimer::timeout, &loop, &QEventLoop::quit);
  grace.start(kProgressDialogDelayMs);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  grace.stop();

  // Longer: the modal dialog, which alone takes input, until the worker ends.
  // The worker sets `done` before it wakes the loop, so a wake-up still to
  // come is never missed.
  if (!done.load()) {
    CallProgressDialog dialog(purpose, progress, clock);
    QApplication::setOverrideCursor(Qt::ArrowCursor);  // over a busy cursor, if any
    dialog.show();
    loop.exec();
    QApplication::restoreOverrideCursor();
  }
  worker.join();
}

}  // namespace quill
