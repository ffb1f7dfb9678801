// The main window: what the dictionaries leave usable, the sections and their
// buttons, unreadable pictures, and forms docked in the panel.
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "app/main_form.h"
#include "app/navigation.h"
#include "store/dictionaries.h"
#include "store/doc_index.h"
#include "support/program_folder.h"
#include "support/recording_operator.h"
#include "ui/picture.h"
#include "ui/working_form.h"

using namespace quill;
using quill::testing::ProgramFolder;
using quill::testing::RecordingOperator;
namespace fs = std::filesystem;

namespace {

const std::string kUser = "310104000000001";  // the account of the sample dictionaries

// How the program folder's dictionaries are set up before the window opens.
enum class Dicts { None, All, Malformed, UserFileMissing };

// A program folder with the built pictures (linked, or copied so files can be
// removed) and the sample account's user folder.
struct Folder {
  ProgramFolder folder;
  explicit Folder(bool copyImages = false) {
    const fs::path images = fs::path(QUILL_PROGRAM_DIR) / "images";
    if (copyImages)
      fs::copy(images, "images", fs::copy_options::recursive);
    else
      fs::create_directory_symlink(images, "images");
    fs::create_directories("xml/" + kUser);
  }

  // Every dictionary from the sample set, each to where the loader looks for it.
  static void writeAllDictionaries() {
    const fs::path sample = fs::path(QUILL_FIXTURES) / "dictionaries";
    for (const DictionaryInfo& info : dictionaryInfos())
      fs::copy_file(sample / (info.userFile ? "user" : "ZD_Pub") / info.file,
                    dictionaryPath(info, kUser), fs::copy_options::overwrite_existing);
  }

  static void setUp(Dicts dicts) {
    if (dicts == Dicts::None) return;
    writeAllDictionaries();
    if (dicts == Dicts::Malformed)
      ProgramFolder::write("xml/ZD_Pub/ZD_TaxItem.xml",
                           "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<R>\n<version>1</R>\n");
    if (dicts == Dicts::UserFileMissing) fs::remove("xml/" + kUser + "/ZD_BankInfo.xml");
  }
};

template <class T = QWidget>
T* find(QWidget* w, const QString& name) {
  T* child = w->findChild<T*>(name);
  if (!child) qFatal("no widget named %s", qPrintable(name));
  return child;
}

QString menu(int section) { return QStringLiteral("menu%1").arg(section); }
QString button(int i) { return QStringLiteral("button%1").arg(i); }

// The section and function buttons an operator can press, in name order.
QStringList usable(TmainForm& w) {
  QStringList names;
  for (int s = 1; s <= nav::kSectionCount; ++s)
    if (find(&w, menu(s))->isEnabled()) names << menu(s);
  for (int i = 1; i <= nav::kButtonCount; ++i) {
    QWidget* b = find(&w, button(i));
    if (b->isEnabled() && b->isVisibleTo(&w)) names << button(i);
  }
  return names;
}

const QStringList kRestricted{"menu1", "button1", "button4"};
const QStringList kFree{"menu1", "menu2", "menu3", "menu4", "menu5", "menu6",
                        "button1", "button2", "button3", "button4"};

bool shows(QWidget* picture, const std::string& file) {
  const QImage expected(QString::fromStdString(file));
  const QImage shown = static_cast<Picture*>(picture)->pixmap().toImage();
  return !expected.isNull() && shown.convertToFormat(QImage::Format_RGB32) ==
                                   expected.convertToFormat(QImage::Format_RGB32);
}

void press(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

QList<WorkingForm*> docked(QWidget* panel) {
  return panel->findChildren<WorkingForm*>(Qt::FindDirectChildrenOnly);
}

// The widget an operator sees at the middle of `w`, as a child of `panel`.
bool onTop(QWidget* panel, QWidget* w) {
  QWidget* hit = panel->childAt(w->geometry().center());
  return hit == w || w->isAncestorOf(hit);
}

void closeDocked(WorkingForm* form) {
  QPointer<WorkingForm> alive(form);
  press(find<QPushButton>(form, "returnButton"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!alive);
}

struct Window {
  RecordingOperator op;
  FixedClock clock{Date{2026, 11, 15}};
  TmainForm main{op, clock};
  QStringList modals;  // the modal dialogs shown, by object name

  void open() {
    main.setModalRunner([this](QDialog* d) { modals << d->objectName(); });
    Session s;
    s.UserID = kUser;
    s.TaxRegCode = kUser;
    s.Version = "1.0";
    main.setSession(s);
    main.openModal();
  }
  QWidget* operator()(const QString& name) { return find(&main, name); }
  std::vector<std::string> reports() const {
    std::vector<std::string> texts;
    for (const auto& m : op.shown) texts.push_back(m.isErrorReport ? m.text : "(box) " + m.text);
    return texts;
  }
};

}  // namespace

Q_DECLARE_METATYPE(Dicts)

class MainFormTest : public QObject {
  Q_OBJECT

 private slots:
  void dictionariesDecideWhatIsUsable_data() {
    QTest::addColumn<Dicts>("dicts");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("reported");  // the file named in the error report, if any
    QTest::newRow("empty ZD_Pub") << Dicts::None << kRestricted << QString();
    QTest::newRow("all 23") << Dicts::All << kFree << QString();
    QTest::newRow("one malformed") << Dicts::Malformed << kRestricted << "ZD_TaxItem.xml";
    QTest::newRow("a user dictionary missing") << Dicts::UserFileMissing << kRestricted << QString();
  }

  void dictionariesDecideWhatIsUsable() {
    QFETCH(Dicts, dicts);
    QFETCH(QStringList, expected);
    QFETCH(QString, reported);
    Folder folder;
    Folder::setUp(dicts);
    Window w;
    w.open();

    QCOMPARE(usable(w.main), expected);
    QCOMPARE(w.main.session().dictionaries.complete(), expected == kFree);
    if (reported.isEmpty()) {
      QVERIFY(w.op.shown.empty());
    } else {
      QCOMPARE(w.op.shown.size(), size_t(1));
      QVERIFY(w.op.last().isErrorReport);
      QVERIFY2(QString::fromStdString(w.op.last().text).contains(reported),
               w.op.last().text.c_str());
    }

    // A switched-off section cannot be pressed.
    press(w(menu(6)));
    QCOMPARE(w.main.activeSection(), expected == kFree ? 6 : 1);
    press(w(menu(1)));
    // Pressing section 1 again does not bring back export and import.
    QCOMPARE(usable(w.main), expected);

    // Synchronisation brings every dictionary: the window is usable again.
    Folder::writeAllDictionaries();
    w.op.shown.clear();
    w.main.unlockAfterSync();
    QCOMPARE(usable(w.main), kFree);
    QVERIFY(w.main.session().dictionaries.complete());
    QVERIFY(w.op.shown.empty());

    // And a reload that finds a list empty again restricts it again.
    fs::remove("xml/ZD_Pub/ZD_LevyType.xml");
    w.main.reloadDictionaries();
    QCOMPARE(usable(w.main), kRestricted);
  }

  // Each section shows its own buttons with their pictures; the section
  // buttons show which section is active.
  void sectionsShowTheirButtons() {
    Folder folder;
    Folder::setUp(Dicts::All);
    Window w;
    w.open();
    QVERIFY(shows(w(menu(1)), "images/logo1-o.jpg"));
    for (int section : {6, 4, 3, 3, 2, 5, 1, 6}) {
      press(w(menu(section)));
      QCOMPARE(w.main.activeSection(), section);
      const int count = nav::section(section).buttons;
      for (int s = 1; s <= nav::kSectionCount; ++s)
        QVERIFY2(shows(w(menu(s)), nav::sectionPicture(s, s == section)),
                 qPrintable(QStringLiteral("%1 in section %2").arg(menu(s)).arg(section)));
      QStringList visible;
      for (int i = 1; i <= nav::kButtonCount; ++i) {
        QWidget* b = w(button(i));
        if (b->isVisibleTo(&w.main)) visible << button(i);
        QCOMPARE(b->isEnabled(), i <= count);
        if (i <= count) QVERIFY(shows(b, nav::buttonPicture(section, i)));
      }
      QCOMPARE(visible.size(), count);
      QCOMPARE(visible.value(count - 1), button(count));
    }
    // From section 6 to section 4: one button left.
    press(w(menu(4)));
    QCOMPARE(usable(w.main).filter("button"), QStringList{"button1"});
    QVERIFY(w.op.shown.empty());
  }

  // Every press docks a new form over the panel; closing the upper one reveals
  // the lower, and a section change leaves them docked.
  void queryButtonsDockANewFormEachPress_data() {
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("buttonNumber");
    QTest::addColumn<QString>("className");
    QTest::newRow("5/1") << 5 << 1 << "quill::TInsuranceInputForm";
    QTest::newRow("5/2") << 5 << 2 << "quill::TInsuranceDeclareForm";
    QTest::newRow("6/1") << 6 << 1 << "quill::TSearchDeclareInfoForm";
    QTest::newRow("6/2") << 6 << 2 << "quill::TSearchShbInfoForm";
    QTest::newRow("6/3") << 6 << 3 << "quill::TSearchCwForm";
    QTest::newRow("6/4") << 6 << 4 << "quill::TSearchPersonalTaxForm";
    QTest::newRow("6/5") << 6 << 5 << "quill::TTaxpayerInfoForm";
    QTest::newRow("6/6") << 6 << 6 << "quill::TSearchAuthInfoForm";
    QTest::newRow("6/7") << 6 << 7 << "quill::TBankInfoForm";
  }

  void queryButtonsDockANewFormEachPress() {
    QFETCH(int, section);
    QFETCH(int, buttonNumber);
    QFETCH(QString, className);
    Folder folder;
    Folder::setUp(Dicts::All);
    createUserIndex(kUser);  // as a login makes it, for the lists that read it
    Window w;
    w.open();
    QWidget* panel = w("showPanel");
    press(w(menu(section)));
    press(w(button(buttonNumber)));
    press(w(button(buttonNumber)));
    const QList<WorkingForm*> forms = docked(panel);
    QCOMPARE(forms.size(), 2);
    WorkingForm* lower = forms[0];
    WorkingForm* upper = forms[1];
    for (WorkingForm* f : forms) {
      QCOMPARE(QString(f->metaObject()->className()), className);
      QVERIFY(f->isVisible());
      QCOMPARE(f->geometry(), QRect(0, 0, 640, 510));
    }
    QVERIFY(onTop(panel, upper));
    QVERIFY(w.op.shown.empty());

    // Section 4 comes up beneath the docked forms.
    press(w(menu(4)));
    QCOMPARE(docked(panel), forms);
    QVERIFY(upper->isVisible() && lower->isVisible());
    QVERIFY(onTop(panel, upper));
    QVERIFY(!onTop(panel, w(button(1))));

    closeDocked(upper);
    QCOMPARE(docked(panel), QList<WorkingForm*>{lower});
    QVERIFY(onTop(panel, lower));
    closeDocked(lower);
    QVERIFY(onTop(panel, w(button(1))));
    QVERIFY(shows(w(button(1)), nav::buttonPicture(4, 1)));
  }

  // Every function button opens its form: the password dialog modally, every
  // other one docked, each of the class the navigation table names.
  void everyButtonOpensItsForm() {
    Folder folder;
    Folder::setUp(Dicts::All);
    createUserIndex(kUser);
    Window w;
    w.open();
    QStringList expected;
    for (int section = 1; section <= nav::kSectionCount; ++section) {
      press(w(menu(section)));
      for (int i = 1; i <= nav::section(section).buttons; ++i) {
        press(w(button(i)));
        const auto to = nav::destination(section, i);
        QVERIFY(to);
        if (to->opening == nav::Opening::Docked) expected << QString("quill::") + to->className;
      }
    }
    QCOMPARE(w.modals, QStringList{"ChangePwdForm"});
    QStringList classes;
    for (WorkingForm* f : docked(w("showPanel"))) classes << f->metaObject()->className();
    classes.sort();
    expected.sort();
    QCOMPARE(classes, expected);
    QCOMPARE(w.reports(), std::vector<std::string>{});
  }

  // A picture that cannot be read stops the section change where it fails,
  // with the file named in the error report.
  void unreadablePictureStopsTheSectionChange_data() {
    QTest::addColumn<QString>("missing");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("activeAfter");
    QTest::addColumn<QStringList>("visibleButtons");
    // The section's pictures are in place, its second button's is not: the
    // section is active and shows its first button only.
    QTest::newRow("button picture") << "logo4-2.jpg" << 4 << 3 << 3 << QStringList{"button1"};
    // The new section's active picture is missing: the previous section has
    // already lost its active picture and stays active with its buttons.
    QTest::newRow("section picture") << "logo3-o.jpg" << 1 << 5 << 1
                                     << QStringList{"button1", "button2", "button3", "button4"};
  }

  void unreadablePictureStopsTheSectionChange() {
    QFETCH(QString, missing);
    QFETCH(int, from);
    QFETCH(int, section);
    QFETCH(int, activeAfter);
    QFETCH(QStringList, visibleButtons);
    Folder folder(true);
    Folder::setUp(Dicts::All);
    fs::remove("images/" + missing.toStdString());
    Window w;
    w.open();
    press(w(menu(from)));
    QVERIFY(w.op.shown.empty());
    press(w(menu(section)));
    QCOMPARE(w.op.shown.size(), size_t(1));
    QVERIFY(w.op.last().isErrorReport);
    QVERIFY2(QString::fromStdString(w.op.last().text).contains("images/" + missing),
             w.op.last().text.c_str());
    QCOMPARE(w.main.activeSection(), activeAfter);
    QVERIFY(shows(w(menu(from)), nav::sectionPicture(from, false)));
    QVERIFY(shows(w(button(1)), nav::buttonPicture(activeAfter, 1)));
    QStringList visible;
    for (int i = 1; i <= nav::kButtonCount; ++i)
      if (w(button(i))->isVisibleTo(&w.main)) visible << button(i);
    QCOMPARE(visible, visibleButtons);
  }
};

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
