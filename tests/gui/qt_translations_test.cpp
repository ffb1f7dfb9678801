// Qt's own dialogs and buttons speak Chinese once the client has installed
// Qt's translations at start; without them the client goes on in English.
#include "app/qt_translations.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quill;

namespace {

QStringList buttonTexts() {
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save |
                       QDialogButtonBox::Open | QDialogButtonBox::Close);
  QStringList texts;
  for (auto b : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel, QDialogButtonBox::Save,
                 QDialogButtonBox::Open, QDialogButtonBox::Close})
    texts << box.button(b)->text().remove('&');
  return texts;
}

}  // namespace

class QtTranslationsTest : public QObject {
  Q_OBJECT
 private slots:
  // First, before any translation is installed.
  void missingTranslationsLeaveTheClientRunningInEnglish() {
    QTemporaryDir empty;
    QVERIFY(!installQtTranslations(*qApp, {empty.path(), empty.filePath("absent")}));
    QCOMPARE(buttonTexts(), (QStringList{"OK", "Cancel", "Save", "Open", "Close"}));
  }

  void qtDialogsAndButtonsSpeakChinese() {
    QVERIFY(installQtTranslations(*qApp));
    QCOMPARE(buttonTexts(), (QStringList{"确定", "取消", "保存", "打开", "关闭"}));

    // Qt's own file chooser, as the detail text files are chosen through it.
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    QCOMPARE(files.findChild<QLabel*>("lookInLabel")->text(), QString("查找范围："));
    QCOMPARE(files.findChild<QLabel*>("fileTypeLabel")->text(), QString("文件类型："));

    QPrinter printer;
    QPrintDialog print(&printer);
    QStringList buttons;
    for (QPushButton* b : print.findChildren<QPushButton*>()) buttons << b->text();
    QVERIFY2(buttons.contains("打印(&P)") && buttons.contains("取消"), qPrintable(buttons.join('|')));

    QPrintPreviewDialog preview(&printer);
    QCOMPARE(preview.windowTitle(), QString("打印预览"));
    QCOMPARE(preview.findChild<QAction*>("fitWidthAction")->text(), QString("适应宽度"));
  }
};

QTEST_MAIN(QtTranslationsTest)
#include "qt_translations_test.moc"
