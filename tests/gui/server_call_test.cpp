// Waiting for a server call in the window: the transfer on a worker thread,
// the window alive meanwhile, the progress dialog only for a call that takes
// longer than half a second, and "取消" ending a call to a server that never
// answers. Also built with ThreadSanitizer (without the form at the end).
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "server/transport.h"
#include "support/loopback_server.h"
#include "ui/call_waiter.h"

#ifndef QUILL_WAITER_ONLY
#include <filesystem>

#include "server/sync_data_form.h"
#include "store/doc_index.h"
#include "support/program_folder.h"
#include "support/recording_operator.h"
#include "ui/grid.h"
#endif

using namespace quill;
using namespace quill::testing::loopback;

namespace {

QDialog* progressDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "CallProgressDialog" && w->isVisible()) return static_cast<QDialog*>(w);
  return nullptr;
}

// Watches the windows while a call is waited for: whether the progress dialog
// appeared, what it said, and, when asked, presses its "取消".
struct Watcher {
  QTimer timer;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  int ticks = 0;                    // the window's loop kept running
  std::optional<double> shownAfter;  // seconds
  QStringList purposes, bytes;
  bool cancel = false;
  std::optional<std::chrono::steady_clock::time_point> cancelledAt;
  QString afterClick;  // what the dialog says once "取消" is pressed

  explicit Watcher(bool cancel) : cancel(cancel) {
    QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    timer.start(50);
  }
  void tick() {
    ++ticks;
    QDialog* d = progressDialog();
    if (!d) return;
    if (!shownAfter)
      shownAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    purposes << d->findChild<QLabel*>("purposeLabel")->text();
    bytes << d->findChild<QLabel*>("bytesLabel")->text();
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (cancel && !cancelledAt && now > *shownAfter + 0.3) {
      cancelledAt = std::chrono::steady_clock::now();
      QTest::mouseClick(d->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
      afterClick = d->findChild<QLabel*>("purposeLabel")->text();
    }
  }
};

// A server that accepts every connection, reads what comes and never answers.
struct SilentServer {
  Listener listener;
  std::atomic<bool> stop{false};
  std::thread peer{[this] {
    std::vector<int> open;
    while (!stop) {
      pollfd p{listener.fd, POLLIN, 0};
      if (::poll(&p, 1, 50) == 1) open.push_back(::accept(listener.fd, nullptr, nullptr));
    }
    for (int c : open) ::close(c);
  }};
  ~SilentServer() {
    stop = true;
    peer.join();
  }
};

}  // namespace

class ServerCallTest : public QObject {
  Q_OBJECT

 private slots:
  void aFastCallShowsNoDialog() {
    CallProgress progress;
    Watcher watch(false);
    std::thread::id ranOn;
    waitForCallInWindow("正在上传资料", progress, [&] {
      ranOn = std::this_thread::get_id();
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    });
    QVERIFY(ranOn != std::this_thread::get_id());
    QVERIFY(watch.ticks > 0);  // the window's loop ran meanwhile
    QVERIFY(!watch.shownAfter);
  }

  // A description and a reply that take their time: the dialog shows the
  // purpose and the bytes, the reply arrives whole.
  void aSlowCallShowsItsProgressAndCompletes() {
    Listener server;
    std::thread peer([&] {
      int c = ::accept(server.fd, nullptr, nullptr);
      readRequest(c);
      respond(c, wsdl("http://" + server.address() + "/vorn/services/WSAgent"));
      c = ::accept(server.fd, nullptr, nullptr);
      readRequest(c);
      std::this_thread::sleep_for(std::chrono::milliseconds(1200));
      WSCommandContext reply;
      reply.commandName = "UserManageCommand";
      reply.actionForm = UserVO{"u", "", "", true, "修改成功", "changePwd"};
      respond(c, soap::encodeCall(kServiceNs, "executeResponse", "executeReturn", toValue(reply)));
    });
    WSCommandContext request;
    request.commandName = "UserManageCommand";
    request.actionForm = UserVO{"u", "old", "new", false, "", "changePwd"};
    CallProgress progress;
    HttpOptions options;
    options.progress = &progress;
    std::optional<WSCommandContext> reply;
    Watcher watch(false);
    waitForCallInWindow("正在修改通信密码", progress,
                        [&] { reply = executeCommand(server.address(), request, options); });
    peer.join();
    QVERIFY(reply);
    QCOMPARE(QString::fromStdString(std::get<UserVO>(reply->actionForm).returnMsg), QStringLiteral("修改成功"));
    QVERIFY(watch.shownAfter);
    QVERIFY(*watch.shownAfter >= kProgressDialogDelayMs / 1000.0 - 0.05);
    QVERIFY(!progressDialog());
    QCOMPARE(watch.purposes.last(), QStringLiteral("正在修改通信密码……"));
    QVERIFY2(watch.bytes.last().startsWith(QStringLiteral("已发送 ")) && !watch.bytes.last().contains("已发送 0 字节"),
             qPrintable(watch.bytes.last()));
  }

  // A server that accepts and never answers: "取消" ends the call long before
  // the stall limit would.
  void cancelEndsACallToASilentServer() {
    SilentServer silent;
    CallProgress progress;
    std::optional<std::string> failure;
    bool cancelled = false;
    Watcher watch(true);
    waitForCallInWindow("正在查询服务器上需要同步的数据", progress, [&] {
      try {
        HttpOptions options;
        options.progress = &progress;
        executeCommand(silent.listener.address(), WSCommandContext{}, options);
      } catch (const CallCancelled&) {
        cancelled = true;
      } catch (const std::exception& e) {
        failure = e.what();
      }
    });
    QVERIFY2(!failure, failure ? failure->c_str() : "");
    QVERIFY(cancelled);
    QVERIFY(watch.cancelledAt);
    const double afterCancel =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - *watch.cancelledAt).count();
    QVERIFY2(afterCancel < kStallTimeoutSeconds / 3.0, qPrintable(QString::number(afterCancel)));
    QCOMPARE(watch.afterClick, QStringLiteral("正在取消……"));
    QVERIFY(!progressDialog());
  }

#ifndef QUILL_WAITER_ONLY
  // The same through the synchronisation form, as the operator meets it: the
  // query cancelled, its failure reported in the command's words, nothing kept.
  void theSyncQueryCancelledInItsForm() {
    testing::ProgramFolder folder;
    SilentServer silent;
    testing::ProgramFolder::write(
        "config.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><ServerIp><ip>127.0.0.1</ip><port>" +
                          std::to_string(silent.listener.port) + "</port></ServerIp><Agent><Address/></Agent></config>");
    const std::string user = "310104000000001";
    std::filesystem::create_directories("xml/" + user);
    createUserIndex(user);
    const std::string index = testing::ProgramFolder::read("xml/" + user + "/INFO.xml");
    Session session;
    session.UserID = user;
    session.ServerPassword = "123456";
    session.ServerPasswordVerified = true;
    testing::RecordingOperator op;
    op.waiter = waitForCallInWindow;
    FixedClock clock({2026, 12, 11});
    TSyncDataForm form({session, op, clock}, session);
    form.show();
    Watcher watch(true);
    QTest::mouseClick(form.findChild<QPushButton*>("selectButton"), Qt::LeftButton);
    QVERIFY(watch.cancelledAt);
    QCOMPARE(op.calls, std::vector<std::string>{"正在查询服务器上需要同步的数据"});
    QVERIFY(!op.shown.empty());
    QVERIFY(op.last().isErrorReport);
    QCOMPARE(QString::fromStdString(op.last().text), QStringLiteral("查询已取消"));
    QCOMPARE(testing::ProgramFolder::read("xml/" + user + "/INFO.xml"), index);
  }
#endif
};

QTEST_MAIN(ServerCallTest)
#include "server_call_test.moc"
