// Start-up: the program folder becomes the working directory, then the login
// window (the application's main window) and the hidden main window are made.
#include <QApplication>
#include <QDir>

#include "app/login_form.h"
#include "app/main_form.h"
#include "base/dates.h"
#include "ui/qt_operator.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillmere"));
  QDir::setCurrent(QCoreApplication::applicationDirPath());

  quill::QtOperator op;
  const quill::SystemClock clock;
  quill::TmainForm mainForm(op, clock);
  quill::TmainLoginForm login(op, mainForm);

  auto terminate = [] { QCoreApplication::exit(0); };
  QObject::connect(&login, &quill::TmainLoginForm::terminateRequested, &app, terminate,
                   Qt::QueuedConnection);
  QObject::connect(&mainForm, &quill::TmainForm::terminateRequested, &app, terminate,
                   Qt::QueuedConnection);

  login.show();
  return app.exec();
}
