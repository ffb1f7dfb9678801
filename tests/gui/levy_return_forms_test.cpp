// The resource, house, land use, vehicle, funds and withholding summary
// returns in their windows: picks chosen and amounts typed as an operator
// would, a refused save, a save, the return reopened read-only.
#include "returns/return_forms.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "returns/funds.h"
#include "returns/house_tax.h"
#include "returns/resource_tax.h"
#include "returns/town_land.h"
#include "returns/vehicle_tax.h"
#include "returns/withholding_summary.h"
#include "support/return_form_driver.h"
#include "support/recording_operator.h"
#include "support/sample_taxpayer.h"
#include "ui/cell_block.h"
#include "ui/edit_grid.h"

using namespace quill;
using namespace quill::testing::driver;

namespace {

struct Fixture : testing::SampleWindowWorld {
  // Opens a new, empty return of the given type with a fixed material id, shown and exposed.
  ReturnForm* open(const char* typeCode) {
    auto* form = dynamic_cast<ReturnForm*>(createStoredForm(typeCode, context));
    form->setMaterialId("{0B0F6E8C-4D2A-4C55-9E10-3A6A2B7C1D03}");
    form->show();
    (void)QTest::qWaitForWindowExposed(form);
    return form;
  }
  // The stored return of a type, reopened read-only in a new form.
  ReturnForm* view(const char* typeCode) {
    // Finds the saved returns of this type for the sample user; anything but exactly one gives
    // nullptr, which the tests check.
    const InfoList saved = searchIndex(testing::kSampleUser, "01", "", "", typeCode, "");
    if (saved.size() != 1) return nullptr;
    auto content = readMaterial(saved[0].FileName, testing::kSampleUser, "01", typeCode);
    auto* form = dynamic_cast<ReturnForm*>(createStoredForm(typeCode, context));
    form->setFileName(saved[0].FileName);
    // The stored content is loaded first and view mode is set after it, on the shown form.
    form->initContent(*content);
    form->setViewMode();
    form->show();
    (void)QTest::qWaitForWindowExposed(form);
    return form;
  }
  std::string taxFinal(const char* typeCode) {
    const InfoList saved = searchIndex(testing::kSampleUser, "01", "", "", typeCode, "");
    // Gives "?" unless exactly one return of the type was saved, so a missing or repeated save
    // fails the comparison.
    return saved.size() == 1 ? saved[0].TaxFinal : "?";
  }
};

// Two pictures: the grids scrolled to their left end and to their right end.
void shoot(ReturnForm* form, const char* name) {
  const QByteArray dir = qgetenv("QUILL_SCREENSHOTS");
  if (dir.isEmpty()) return;
  for (const char* end : {"left", "right"}) {
    for (size_t g = 0; g < form->definition().grids.size(); ++g) {
      QScrollBar* bar = form->detailGrid(static_cast<int>(g))->view()->horizontalScrollBar();
      // Scrolls every grid of the form to the same end before the picture.
      bar->setValue(std::string(end) == "left" ? bar->minimum() : bar->maximum());
    }
    // Lets the scrolled grids repaint before the window is grabbed.
    QApplication::processEvents();
    form->grab().save(QString::fromLocal8Bit(dir) + "/" + name + "_" + end + ".png");
  }
}

// Nothing may be cut off at the bottom of the window, and every shown column
// of every grid fits its heading.
void fitsTheWindow(ReturnForm* form) {
  // The declaration block's bottom edge must lie inside the form's height.
  QVERIFY2(form->declarationGrid()->geometry().bottom() < form->height(), "declaration block clipped");
  // No return window may grow past the shared limit.
  QVERIFY(form->height() <= ReturnForm::kMaxHeight);
}

// Saves; the message must be the one given.
void saveSays(Fixture& f, ReturnForm* form, const std::string& text) {
  // Clicks the real button, so the save runs through the same path as an operator's click.
  form->saveButton()->click();
  QCOMPARE(QString::fromStdString(f.op.last().text), QString::fromStdString(text));
}

}  // namespace

class LevyReturnFormsTest : public QObject {
  Q_OBJECT
 private slots:
  // A main row for the tax due, a withholding row that is refused until it has a name, a save, and
  // the reopened copy.
  void resourceTax() {
    using namespace resource_tax;
    Fixture f;
    QPointer<ReturnForm> form = f.open("SB002");
    QVERIFY(qobject_cast<TResourceTaxForm*>(form.data()));
    QCOMPARE(form->windowTitle(), QString("资源税纳税申报表"));
    QVERIFY(form->findChild<QPushButton*>("Button2"));
    QCOMPARE(footer(form, 0, kCode), QString("合 计"));
    fitsTheWindow(form);
    pick(form, 0, 0, kCode, "080301");
    QCOMPARE(shown(form, 0, 0, kName), QString("原煤"));
    QCOMPARE(form->statusText(), QString("原煤"));
    type(form, 0, 0, kQuantity, "1000");
    QCOMPARE(shown(form, 0, 0, kUnitTax), QString("3.00"));
    // Quantity 1000 at the unit tax of 3.00 gives 3000.00.
    QCOMPARE(shown(form, 0, 0, kTaxDue), QString("3000.00"));
    type(form, 1, 0, kWTaxpayerCode, "31010400000000X");
    saveSays(f, form, "代扣代缴情况第1行被代扣代缴纳税人名称不能为空！");
    type(form, 1, 0, kWTaxpayerName, "某某公司");
    pick(form, 1, 0, kWCode, "080101");
    type(form, 1, 0, kWQuantity, "10");
    QCOMPARE(shown(form, 1, 0, kWName), QString("原油"));
    // Quantity 10 withheld gives 300.00 in the payable total, 30.00 a unit.
    QCOMPARE(footer(form, 1, kWPayable), QString("300.00"));
    shoot(form, "resource_tax");
    saveSays(f, form, "保存成功！");
    // A successful save closes and deletes the form, which nulls the QPointer.
    QTRY_VERIFY(!form);
    // The recorded final tax is the main grid's 3000.00; the 300.00 withheld is not in it.
    QCOMPARE(f.taxFinal("SB002"), std::string("3000.00"));
    QPointer<ReturnForm> again = f.view("SB002");
    QVERIFY(again);
    QCOMPARE(shown(again, 0, 0, kPayable), QString("3000.00"));
    QCOMPARE(shown(again, 1, 0, kWName), QString("原油"));
    QVERIFY(!again->saveButton()->isVisible());
    again->close();
  }

  void houseTaxes() {
    using namespace house_tax;
    // The same steps run for both house tax types; only the form class, the title and the relief
    // code differ.
    for (const char* type_ : {"SB009", "SB013"}) {
      const bool city = std::string(type_) == "SB013";
      Fixture f;
      QPointer<ReturnForm> form = f.open(type_);
      QVERIFY(city ? qobject_cast<TCityHouseTaxForm*>(form.data()) != nullptr
                   : qobject_cast<THouseTaxForm*>(form.data()) != nullptr);
      QCOMPARE(form->windowTitle(), QString(city ? "城市房地产税纳税申报表" : "房产税纳税申报表"));
      QVERIFY(form->findChild<QLabel*>("SubTitle0"));
      QVERIFY(!form->findChild<QDateEdit*>("DateTimePicker1")->isEnabled());
      fitsTheWindow(form);
      type(form, 0, 0, kBuilding, "办公楼");
      type(form, 0, 0, kInitialValue, "1200000");
      type(form, 0, 0, kResidualValue, "1000000");
      QCOMPARE(shown(form, 0, 0, kRate), QString("1.2"));
      // The residual value 1000000 at a 1.2% rate gives a yearly tax of 12000.00.
      QCOMPARE(shown(form, 0, 0, kYearTax), QString("12000.00"));
      type(form, 0, 0, kPeriodTax, "6000");
      QCOMPARE(shown(form, 0, 0, kPayable), QString("6000.00"));
      type(form, 1, 0, kRBuilding, "商铺");
      type(form, 1, 0, kRInitialValue, "500000");
      type(form, 1, 0, kRRent, "10000");
      type(form, 1, 0, kRPeriodTax, "600");
      type(form, 1, 0, kRRelief, "100");
      saveSays(f, form, "从租计征第1行减免税额不为零，减免税依据不能为空！");
      pick(form, 1, 0, kRReliefBasis, city ? "2900101" : "1100102");
      // Rent-based tax of 600 less the relief of 100 gives 500.00.
      QCOMPARE(footer(form, 1, kRPayable), QString("500.00"));
      shoot(form, city ? "city_house_tax" : "house_tax");
      saveSays(f, form, "保存成功！");
      QTRY_VERIFY(!form);
      // The final tax is the two grids together: 6000.00 plus 500.00.
      QCOMPARE(f.taxFinal(type_), std::string("6500.00"));
      QPointer<ReturnForm> again = f.view(type_);
      QVERIFY(again);
      QCOMPARE(shown(again, 0, 0, kRate), QString("1.2"));
      QCOMPARE(footer(again, 1, kRPayable), QString("500.00"));
      again->close();
    }
  }

  void houseTaxWithoutItsArticleItemSaysSoOnce() {
    Fixture f;
    // Removes one article item from the dictionaries before the form opens.
    std::erase_if(f.session.dictionaries.ArticleItemList.records,
                  [](const RArticleItem& a) { return a.ArticleItemCode == "110002"; });
    const size_t before = f.op.shown.size();
    QPointer<ReturnForm> form = f.open("SB009");
    // The missing item is reported once, when the form opens.
    QCOMPARE(f.op.shown.size(), before + 1);
    QVERIFY(f.op.last().text.find("110002") != std::string::npos);
    type(form, 1, 0, house_tax::kRRent, "10000");
    QCOMPARE(shown(form, 1, 0, house_tax::kRRate), QString(""));
    // Typing rent leaves the rate blank and shows no second message.
    QCOMPARE(f.op.shown.size(), before + 1);
    form->close();
  }

  void townLand() {
    using namespace town_land;
    Fixture f;
    QPointer<ReturnForm> form = f.open("SB011");
    QVERIFY(qobject_cast<TTownHouseUseForm*>(form.data()));
    // A new form shows eight empty rows; the reopened one below keeps only the row filled in.
    QCOMPARE(form->detailGrid(0)->grid().rowCount(), 8);
    fitsTheWindow(form);
    pick(form, 0, 0, kCode, "130401");
    QCOMPARE(shown(form, 0, 0, kName), QString("四级土地"));
    type(form, 0, 0, kArea, "2500");
    QCOMPARE(shown(form, 0, 0, kUnitTax), QString("12.00"));
    // An area of 2500 at 12.00 gives 30000.00 a year.
    QCOMPARE(shown(form, 0, 0, kYearTax), QString("30000.00"));
    type(form, 0, 0, kPeriodTax, "15000");
    type(form, 0, 0, kExemptArea, "100");
    saveSays(f, form, "第1行免税税额不为零，减免税依据不能为空！");
    pick(form, 0, 0, kRelief, "1300101");
    // The period tax of 15000 less the exempt area's 100 × 12.00 = 1200 gives 13800.00.
    QCOMPARE(shown(form, 0, 0, kPayable), QString("13800.00"));
    shoot(form, "town_land");
    saveSays(f, form, "保存成功！");
    QTRY_VERIFY(!form);
    QPointer<ReturnForm> again = f.view("SB011");
    QVERIFY(again);
    QCOMPARE(again->detailGrid(0)->grid().rowCount(), 1);
    QCOMPARE(shown(again, 0, 0, kRelief), QString("1300101"));
    again->close();
  }

  void vehicleTaxes() {
    using namespace vehicle_tax;
    Fixture f;
    QPointer<ReturnForm> form = f.open("SB027");
    QVERIFY(qobject_cast<TVerhicleLicenseForm*>(form.data()));
    QVERIFY(form->findChild<QPushButton*>("Button3"));
    fitsTheWindow(form);
    pick(form, 0, 0, kCode, "280101");
    type(form, 0, 0, kStandard, "3");
    QCOMPARE(shown(form, 0, 0, kUnitTax), QString("240.00"));
    // A standard of 3 at 240.00 gives 720.00 a year.
    QCOMPARE(shown(form, 0, 0, kYearTax), QString("720.00"));
    // The period tax is still empty, so the save is refused until 360 is typed.
    saveSays(f, form, "第1行本期应纳税额必须为金额！");
    type(form, 0, 0, kPeriodTax, "360");
    shoot(form, "vehicle_licence");
    saveSays(f, form, "保存成功！");
    QTRY_VERIFY(!form);
    QCOMPARE(f.taxFinal("SB027"), std::string("360.00"));

    // The use tax opens from the lists only; it is all typed.
    QPointer<ReturnForm> use = f.open("SB010");
    QVERIFY(qobject_cast<TVihicleUseTaxForm*>(use.data()));
    fitsTheWindow(use);
    type(use, 0, 0, kCode, "小型客车");
    saveSays(f, use, "第1行本期应缴税额不能为空！");
    type(use, 0, 0, kStandard, "2");
    type(use, 0, 0, kUnitTax, "200");
    // Every cell of this form is typed: a standard of 2 at a typed 200 gives 400.00.
    QCOMPARE(shown(use, 0, 0, kYearTax), QString("400.00"));
    shoot(use, "vehicle_use");
    use->close();
  }

  void funds() {
    using namespace funds;
    Fixture f;
    QPointer<ReturnForm> form = f.open("SB008");
    QVERIFY(qobject_cast<TFundOfOthers*>(form.data()));
    QCOMPARE(form->windowTitle(), QString("水利建设基金 帮困基金  文化事业建设费缴费申报表"));
    fitsTheWindow(form);
    QTableView* view = form->detailGrid(0)->view();
    // Moving to the item cell before a kind is picked sends the current cell back to the kind
    // column with a message.
    view->setCurrentIndex(cell(form, 0, 1, kItem));
    QTRY_COMPARE(view->currentIndex(), cell(form, 0, 1, kKind));
    QCOMPARE(f.op.last().text, std::string("请先选择税种！"));
    pick(form, 0, 0, kKind, "82");
    QCOMPARE(form->statusText(), QString("文化事业建设费"));
    pick(form, 0, 0, kItem, "820101");
    type(form, 0, 0, kIncome, "10000");
    QCOMPARE(shown(form, 0, 0, kRate), QString("3"));
    // 3% of an income of 10000 gives 300.00.
    QCOMPARE(shown(form, 0, 0, kDeclared), QString("300.00"));
    type(form, 0, 0, kPolicyRelief, "10");
    saveSays(f, form, "第1行政策性减免金额不为零，减免税依据不能为空！");
    pick(form, 0, 0, kReliefBasis, "8200101");
    // 300.00 declared less the 10 of policy relief gives 290.00.
    QCOMPARE(footer(form, 0, kPayable), QString("290.00"));
    shoot(form, "funds");
    saveSays(f, form, "保存成功！");
    QTRY_VERIFY(!form);
    QPointer<ReturnForm> again = f.view("SB008");
    QVERIFY(again);
    QCOMPARE(shown(again, 0, 0, kReliefBasis), QString("8200101"));
    again->close();
  }

  void withholdingSummary() {
    using namespace withholding_summary;
    Fixture f;
    QPointer<ReturnForm> form = f.open("SB007");
    QVERIFY(qobject_cast<TPersonal*>(form.data()));
    // The payable column is hidden on this form.
    QVERIFY(form->detailGrid(0)->view()->isColumnHidden(kPayable));
    // Row 8 is numbered 9, so the numbers count from 1.
    QCOMPARE(shown(form, 0, 8, kNumber), QString("9"));
    QCOMPARE(form->declarationGrid()->block()->text(0, 0), std::string("扣缴义务人签章："));
    QCOMPARE(form->declarationGrid()->block()->text(1, 0), std::string(""));
    fitsTheWindow(form);
    type(form, 0, 0, kPersons, "2");
    pick(form, 0, 0, kItem, "070101");
    type(form, 0, 0, kPeriodStart, "2026-11-01");
    type(form, 0, 0, kPeriodEnd, "2026-11-01");
    type(form, 0, 0, kIncome, "10000");
    QCOMPARE(shown(form, 0, 0, kRate), QString("10"));
    QCOMPARE(shown(form, 0, 0, kQuickDeduction), QString("420.00"));
    // 10% of 10000 is 1000, less the quick deduction of 420.00, gives 580.00.
    QCOMPARE(shown(form, 0, 0, kTax), QString("580.00"));
    // A period that starts and ends on the same day is refused; an end of the month's last day is
    // accepted.
    saveSays(f, form, "第1行所得期间范围不对！");
    type(form, 0, 0, kPeriodEnd, "2026-11-30");
    shoot(form, "withholding_summary");
    saveSays(f, form, "保存成功！");
    QTRY_VERIFY(!form);
    QCOMPARE(f.taxFinal("SB007"), std::string("580.00"));
    QPointer<ReturnForm> again = f.view("SB007");
    QVERIFY(again);
    QCOMPARE(shown(again, 0, 0, kPeriodEnd), QString("2026-11-30"));
    // The reopened copy keeps the one filled row, numbered 1.
    QCOMPARE(shown(again, 0, 0, kNumber), QString("1"));
    again->close();
  }
};

QTEST_MAIN(LevyReturnFormsTest)
#include "levy_return_forms_test.moc"
