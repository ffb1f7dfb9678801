// Start-up: the command line is read, the program folder is chosen, prepared
// and made the working directory, then the login window (the application's main
// window) and the hidden main window are made.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <exception>

#include "app/login_form.h"
#include "app/main_form.h"
#include "app/program_folder.h"
#include "app/qt_translations.h"
#include "base/dates.h"
#include "base/error.h"
#include "ui/app_font.h"
#include "store/window_sizes.h"
#include "ui/picture.h"
#include "ui/window_sizer.h"
#include "ui/qt_operator.h"

namespace {

const QString kFolderOption = QStringLiteral("folder");

// Qt's own options, which QApplication takes off the command line: known here
// so that reading the whole line before the window system opens accepts them.
struct QtOption {
  const char* name;
  bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},       {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},         {"qwindowgeometry", true},    {"geometry", true},
    {"qwindowicon", true},    {"icon", true},               {"qwindowtitle", true},
    {"title", true},          {"session", true},            {"display", true},
    {"name", true},           {"style", true},              {"stylesheet", true},
    {"qmljsdebugger", true},  {"reverse", false},           {"widgetcount", false},
    {"testability", false},   {"nograb", false},            {"dograb", false},
    {"sync", false},
};

void describe(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral(
      "Quillmere 纳税申报客户端: prepares, keeps and submits a taxpayer's returns.\n"
      "\n"
      "The program folder (config.xml, xml/INFO_LOGIN.xml, xml/<user id>/, xml/ZD_Pub/)\n"
      "is the folder named by --folder; otherwise the executable's own folder when it\n"
      "holds config.xml; otherwise $XDG_DATA_HOME/quillmere (~/.local/share/quillmere).\n"
      "A folder without config.xml or xml/INFO_LOGIN.xml gets them from the installed\n"
      "template; existing files are never replaced, but config.xml's versionInfo is set\n"
      "to this program's version. See quillmere(1)."));
  // Qt's options are single-dash words ("-platform offscreen").
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addOption(QCommandLineOption(
      QStringList{QStringLiteral("f"), kFolderOption},
      QStringLiteral("Use <dir> as the program folder (created when missing), for example one "
                     "folder per group of taxpayers or a shared folder."),
      QStringLiteral("dir")));
  for (const QtOption& o : kQtOptions) {
    QCommandLineOption option(QString::fromLatin1(o.name));
    if (o.takesValue) option.setValueName(QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
}

std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The window icon, in every size drawn: from the installed icon theme folder
// beside the data (<prefix>/share/icons/hicolor/<n>x<n>/apps/), or from the
// build tree (build/icons/<n>/); the desktop's icon theme otherwise.
QIcon applicationIcon(const QString& exeDir, const QString& dataDir) {
  QIcon icon;
  const QString bases[] = {QDir(dataDir).filePath(QStringLiteral("../icons/hicolor")),
                           QDir(exeDir).filePath(QStringLiteral("../icons"))};
  for (const QString& base : bases) {
    const QDir dir(base);
    for (const QString& size : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      for (const QString& file : {QStringLiteral("apps/quillmere.png"), QStringLiteral("quillmere.png")}) {
        const QString path = dir.filePath(size + QLatin1Char('/') + file);
        if (QFileInfo(path).isFile()) icon.addFile(path);
      }
    }
    if (!icon.isNull()) return icon;
  }
  return QIcon::fromTheme(QStringLiteral("quillmere"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QUILL_VERSION));

  // The whole command line is read before the window system is opened, so
  // --help, --version and every mistake in the line are answered without a
  // display: a mistake prints its message and ends with status 1.
  std::string folderOption;
  {
    QCoreApplication probe(argc, argv);
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(probe.arguments())) {
      std::fprintf(stderr, "quillmere: %s\nRun 'quillmere --help' for the options.\n",
                   qPrintable(parser.errorText()));
      return 1;
    }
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
    if (parser.isSet(kFolderOption)) {
      folderOption = local(parser.value(kFolderOption));
      if (folderOption.empty()) {
        std::fprintf(stderr, "quillmere: --folder 后面需要一个文件夹\n");
        return 1;
      }
    }
  }

  quill::prepareHighDpi();
  QApplication app(argc, argv);
  // Qt's dialogs and standard buttons in Chinese; without the translations
  // they stay in English and the client starts all the same.
  quill::installQtTranslations(app);
  quill::applyApplicationFont();
  // The desktop entry's name: a desktop groups the windows under the menu entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("quillmere"));

  quill::QtOperator op;
  const QString exeDir = QCoreApplication::applicationDirPath();
  const std::string dataDir = quill::installedDataDir(local(exeDir));
  QApplication::setWindowIcon(applicationIcon(exeDir, QFile::decodeName(dataDir.c_str())));
  try {
    quill::FolderInputs in;
    in.option = folderOption;
    in.exeDir = local(exeDir);
    in.xdgDataHome = qgetenv("XDG_DATA_HOME").toStdString();
    in.home = qgetenv("HOME").toStdString();
    const quill::FolderChoice folder = quill::chooseProgramFolder(in);
    quill::FolderSetup setup;
    setup.ownerOnly = folder.userDataFolder;
    setup.version = QUILL_VERSION;  // what --version prints and the update service hears
    quill::prepareProgramFolder(folder.path, dataDir + "/template", setup);
    if (!QDir::setCurrent(QFile::decodeName(folder.path.c_str())))
      throw quill::Error("无法进入程序文件夹“" + folder.path + "”");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillmere: %s\n", e.what());
    op.errorReport(e.what());
    return 1;
  }
  // Window sizes the operator chose are kept beside config.xml.
  quill::WindowSizer::install(QString::fromLatin1(quill::kWindowSizesFile));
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
