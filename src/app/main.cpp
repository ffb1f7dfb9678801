// Start-up: the command line is read, the program folder is chosen, prepared
// and made the working directory, then the login window (the application's main
// window) and the hidden main window are made.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <optional>

#include "app/login_form.h"
#include "app/main_form.h"
#include "app/program_folder.h"
#include "base/dates.h"
#include "base/error.h"
#include "ui/picture.h"
#include "ui/qt_operator.h"

namespace {

const QString kFolderOption = QStringLiteral("folder");

void describe(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral(
      "Quillmere 纳税申报客户端: prepares, keeps and submits a taxpayer's returns.\n"
      "\n"
      "The program folder (config.xml, xml/INFO_LOGIN.xml, xml/<user id>/, xml/ZD_Pub/)\n"
      "is the folder named by --folder; otherwise the executable's own folder when it\n"
      "holds config.xml; otherwise $XDG_DATA_HOME/quillmere (~/.local/share/quillmere).\n"
      "A folder without config.xml or xml/INFO_LOGIN.xml gets them from the installed\n"
      "template; existing files are never replaced."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOption(QCommandLineOption(
      QStringList{QStringLiteral("f"), kFolderOption},
      QStringLiteral("Use <dir> as the program folder (created when missing), for example one "
                     "folder per group of taxpayers or a shared folder."),
      QStringLiteral("dir")));
}

std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUILL_VERSION));

  // --help and --version are answered before the window system is opened, so
  // they work without a display. Qt's own options (-platform, -style, ...) are
  // unknown here and left to the second reading.
  {
    QCoreApplication probe(argc, argv);
    QCommandLineParser parser;
    describe(parser);
    parser.parse(probe.arguments());
    if (parser.isSet(QStringLiteral("help"))) {
      std::fputs(qPrintable(parser.helpText()), stdout);
      return 0;
    }
    if (parser.isSet(QStringLiteral("help-all"))) parser.process(probe);  // prints and exits
    if (parser.isSet(QStringLiteral("version"))) {
      std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                  qPrintable(QCoreApplication::applicationVersion()));
      return 0;
    }
  }

  QApplication app(argc, argv);
  QCommandLineParser parser;
  describe(parser);
  parser.process(app);  // an unknown option or a missing value: message and exit code 1

  quill::QtOperator op;
  const QString exeDir = QCoreApplication::applicationDirPath();
  const std::string dataDir = quill::installedDataDir(local(exeDir));
  try {
    quill::FolderInputs in;
    if (parser.isSet(kFolderOption)) {
      in.option = local(parser.value(kFolderOption));
      if (in.option.empty()) throw quill::Error("--folder 后面需要一个文件夹");
    }
    in.exeDir = local(exeDir);
    in.xdgDataHome = qgetenv("XDG_DATA_HOME").toStdString();
    in.home = qgetenv("HOME").toStdString();
    const std::string folder = quill::chooseProgramFolder(in);
    quill::prepareProgramFolder(folder, dataDir + "/template");
    if (!QDir::setCurrent(QFile::decodeName(folder.c_str())))
      throw quill::Error("无法进入程序文件夹“" + folder + "”");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillmere: %s\n", e.what());
    op.errorReport(e.what());
    return 1;
  }
  // Pictures: beside the executable in the build tree, in the installed data otherwise.
  const QString builtPictures = QDir(exeDir).filePath(QStringLiteral("images"));
  quill::Picture::setFolder(QFileInfo(builtPictures).isDir()
                                ? exeDir
                                : QFile::decodeName(dataDir.c_str()));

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
