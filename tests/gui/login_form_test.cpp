// The login window and the new-account dialog, driven as an operator would.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <filesystem>

#include "store/accounts.h"
#include "app/add_user_form.h"
#include "app/login_form.h"
#include "app/main_form.h"
#include "store/xml.h"
#include "support/program_folder.h"
#include "support/recording_operator.h"
#include "ui/picture.h"

using namespace quill;
using quill::testing::ProgramFolder;
using quill::testing::RecordingOperator;

class LoginFormTest : public QObject {
  Q_OBJECT

  template <class T = QWidget>
  static T* find(QWidget* w, const char* name) {
    // A missing widget ends the test run at once with its name, instead of failing later on a null
    // pointer.
    T* child = w->findChild<T*>(name);
    if (!child) qFatal("no widget named %s", name);
    return child;
  }

  static void type(QWidget* w, const char* name, const QString& text) {
    auto* e = find<QLineEdit>(w, name);
    // Cleared first, so the keys typed replace any earlier text.
    e->clear();
    QTest::keyClicks(e, text);
  }

  static void click(QWidget* picture) { QTest::mouseClick(picture, Qt::LeftButton); }

 private slots:
  void layoutAndKeys() {
    ProgramFolder folder;
    RecordingOperator op;
    const SystemClock clock;
    TmainForm main(op, clock);
    TmainLoginForm login(op, main);
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    QCOMPARE(login.size(), QSize(610, 415));
    QVERIFY(login.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(find<QLineEdit>(&login, "Edit2")->echoMode(), QLineEdit::Password);
    QCOMPARE(find(&login, "Image4")->cursor().shape(), Qt::PointingHandCursor);

    find(&login, "Edit1")->setFocus();
    // Return in the user name field moves the focus to the password field.
    QTest::keyClick(find(&login, "Edit1"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), find(&login, "Edit2"));

    QSignalSpy leave(&login, &TmainLoginForm::terminateRequested);
    // This picture ends the program through the signal, which the spy counts.
    click(find(&login, "Image5"));
    QCOMPARE(leave.count(), 1);
  }

  void loginOpensTheMainWindowWithTheIdentity() {
    ProgramFolder folder;
    // The account's third value is what the main window's session reports as TaxRegCode below.
    QVERIFY(AddUserAccount("310101000000001", "pw", "TAX-7"));
    RecordingOperator op;
    const SystemClock clock;
    TmainForm main(op, clock);
    TmainLoginForm login(op, main);
    login.show();
    type(&login, "Edit1", "310101000000001");
    type(&login, "Edit2", "wrong");
    QTest::keyClick(find(&login, "Edit2"), Qt::Key_Return);
    // A wrong password only shows a message; the main window stays hidden.
    QCOMPARE(QString::fromStdString(op.last().text), QStringLiteral("输入密码错误，请再输入一次"));
    QVERIFY(!main.isVisible());

    type(&login, "Edit2", "pw");
    click(find(&login, "Image4"));
    QVERIFY(main.isVisible());
    QCOMPARE(main.session().TaxRegCode, std::string("TAX-7"));
    QCOMPARE(find<QLabel>(&main, "LUserId")->text(), QStringLiteral("用户名：310101000000001"));
    QCOMPARE(find<QLabel>(&main, "LSoftVersion")->text(), QStringLiteral("软件版本：1.0"));
    QCOMPARE(find<QLineEdit>(&main, "Version")->text(), QStringLiteral("1.0"));
    QCOMPARE(find<QLineEdit>(&main, "LatestVersionInfo")->text(), QString());
  }

  void unknownUserCreatesAnAccountThroughTheDialog() {
    ProgramFolder folder;
    RecordingOperator op;
    const SystemClock clock;
    TmainForm main(op, clock);
    TmainLoginForm login(op, main);
    login.show();
    type(&login, "Edit1", "newuser");
    type(&login, "Edit2", "anything");

    bool dialogSeen = false;
    // Queued before the click, so it runs from the event loop the click enters while the add-user
    // dialog is open.
    QTimer::singleShot(0, [&] {
      TAddUserForm* dialog = login.findChild<TAddUserForm*>();
      QVERIFY(dialog);
      // Whatever is checked below, the dialog closes so the test cannot hang.
      auto closer = qScopeGuard([dialog] { if (dialog->isVisible()) dialog->reject(); });
      dialogSeen = true;
      QCOMPARE(dialog->windowTitle(), QStringLiteral("添加新用户"));
      for (const char* name : {"Edit1", "Edit4"}) {
        QCOMPARE(find<QLineEdit>(dialog, name)->text(), QStringLiteral("newuser"));
        // The dialog takes the user name from the login window in both fields and locks them.
        QVERIFY(!find<QLineEdit>(dialog, name)->isEnabled());
      }
      type(dialog, "Edit2", "s3cret");
      QTest::keyClick(find(dialog, "Edit2"), Qt::Key_Return);
      QCOMPARE(dialog->focusWidget(), find(dialog, "Edit3"));
      type(dialog, "Edit3", "s3cret");
      type(dialog, "Edit5", "a@b.example");
      QTest::keyClick(find(dialog, "Edit5"), Qt::Key_Return);  // presses 确认
    });
    click(find(&login, "Image4"));
    QVERIFY(dialogSeen);
    // The first message is the question about the unknown user, the last the result of adding it.
    QCOMPARE(QString::fromStdString(op.shown.front().text), QStringLiteral("没有这个用户，是否添加此用户？"));
    QCOMPARE(QString::fromStdString(op.last().text), QStringLiteral("添加用户成功！"));
    QCOMPARE(CheckLogin("newuser", "s3cret"), std::string("newuser"));
    // Adding the user also creates the user's folder with its INFO.xml.
    QVERIFY(std::filesystem::exists("xml/newuser/INFO.xml"));
    QVERIFY(main.isVisible());
    QCOMPARE(main.session().TaxRegCode, std::string("newuser"));
    // The e-mail address is stored nowhere.
    QVERIFY(ProgramFolder::read(kLoginFile).find("a@b.example") == std::string::npos);
  }

  void fourthPressEndsTheProgram() {
    ProgramFolder folder;
    RecordingOperator op;
    // Each of the first three presses asks about the unknown user and gets Cancel.
    op.answers = {Answer::Cancel, Answer::Cancel, Answer::Cancel};
    const SystemClock clock;
    TmainForm main(op, clock);
    TmainLoginForm login(op, main);
    login.show();
    QSignalSpy end(&login, &TmainLoginForm::terminateRequested);
    type(&login, "Edit1", "nobody");
    for (int i = 0; i < 3; ++i) click(find(&login, "Image4"));
    QCOMPARE(end.count(), 0);
    // After each refused press the user name is selected for retyping.
    QCOMPARE(find<QLineEdit>(&login, "Edit1")->selectedText(), QStringLiteral("nobody"));
    click(find(&login, "Image4"));
    QCOMPARE(end.count(), 1);
    QCOMPARE(QString::fromStdString(op.last().text),
             QStringLiteral("用户名或密码错误超过三次，现在退出系统"));
  }

  void badAccountFileIsReportedAndTheWindowStays() {
    ProgramFolder folder;
    // A truncated XML document in the login file makes reading the accounts fail.
    ProgramFolder::write(kLoginFile, "<LOGIN>");
    RecordingOperator op;
    const SystemClock clock;
    TmainForm main(op, clock);
    TmainLoginForm login(op, main);
    login.show();
    type(&login, "Edit1", "u");
    click(find(&login, "Image4"));
    QVERIFY(op.last().isErrorReport);
    QVERIFY(op.last().text.find("INFO_LOGIN.xml") != std::string::npos);
    QVERIFY(login.isVisible());
    // The failed read still counts as one login attempt.
    QCOMPARE(login.loginAttempts(), 1);
  }
};

QTEST_MAIN(LoginFormTest)
#include "login_form_test.moc"
