// The password change dialog and the communication password prompt.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "store/accounts.h"
#include "app/change_pwd_form.h"
#include "ui/password_dlg.h"
#include "support/program_folder.h"
#include "support/recording_operator.h"

using namespace quill;
using quill::testing::ProgramFolder;
using quill::testing::RecordingOperator;

// Drives the password change dialog and the password prompt through their named child widgets.
// `find` aborts the run when a widget name is missing.
class PasswordDialogsTest : public QObject {
  Q_OBJECT

  template <class T = QWidget>
  static T* find(QWidget* w, const char* name) {
    T* child = w->findChild<T*>(name);
    if (!child) qFatal("no widget named %s", name);
    return child;
  }

 private slots:
  void changeDialogRunsBothParts() {
    // Each test gets its own program folder, so the account added here exists only for this test.
    ProgramFolder folder;
    QVERIFY(AddUserAccount("u1", "old", "u1"));
    Session session;
    session.UserID = "u1";
    RecordingOperator op;
    FixedClock clock({2026, 12, 11});
    Exchange ex{session, op, clock};
    int calls = 0;
    // The stub server counts its calls and answers every command with a "changePwd" user record
    // for "u1".
    CommandSender send = [&](const std::string&, const WSCommandContext&, ProxyUse, CallProgress&) {
      ++calls;
      WSCommandContext c;
      c.actionForm = UserVO{"u1", "", "", true, "", "changePwd"};
      return c;
    };
    // The dialog is given the stubbed sender, so the communication password part never reaches a
    // real server.
    TChangePwdForm form(ex, nullptr, send);
    QCOMPARE(form.windowTitle(), QStringLiteral("修改密码"));
    QCOMPARE(form.size(), QSize(394, 375));
    for (const char* name : {"Edit1", "Edit2", "Edit3", "netPwdOrigin", "netPwdNew", "netPwdConfirm"})
      QCOMPARE(find<QLineEdit>(&form, name)->echoMode(), QLineEdit::Password);

    // A mismatched confirmation empties the local fields; the dialog closes anyway.
    form.show();
    QTest::keyClicks(find(&form, "Edit1"), "old");
    QTest::keyClicks(find(&form, "Edit2"), "new");
    QTest::keyClicks(find(&form, "Edit3"), "nev");
    QTest::keyClicks(find(&form, "netPwdOrigin"), "111111");
    QTest::keyClicks(find(&form, "netPwdNew"), "222222");
    QTest::keyClicks(find(&form, "netPwdConfirm"), "222222");
    // "new" and "nev" differ, so the local change is refused and its fields are emptied. The
    // communication part is still sent once, and the dialog is accepted.
    QTest::keyClick(find(&form, "Edit3"), Qt::Key_Return);  // presses 确认
    QCOMPARE(find<QLineEdit>(&form, "Edit1")->text(), QString());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(QString::fromStdString(op.shown.at(0).text), QStringLiteral("客户端新密码确认错误！"));
    QCOMPARE(QString::fromStdString(op.shown.at(1).text), QStringLiteral("修改通信密码成功"));
    QCOMPARE(calls, 1);
    QVERIFY(session.ServerPasswordVerified);
    // The local password is still "old", because the refused local change left the account
    // untouched.
    QCOMPARE(CheckLogin("u1", "old"), std::string("u1"));
  }

  // `takePassword` hands back the typed text and empties the field, so the same password is not
  // taken a second time.
  void promptHandsOverThePasswordOnce() {
    TPasswordDlg dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("请输入密码"));
    auto* field = find<QLineEdit>(&dialog, "PassWordText");
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QTest::keyClicks(field, "123456");
    QCOMPARE(dialog.takePassword(), std::string("123456"));
    QCOMPARE(field->text(), QString());
  }
};

QTEST_MAIN(PasswordDialogsTest)
#include "password_dialogs_test.moc"
