// The stamp tax, surcharge, prepayment, resource, withholding summary, funds,
// house, land use and vehicle returns, and the annual income tax return with
// its schedules, through the real windows against the
// running stand-in service: each entered through the
// chooser, saved, reopened from the input list, uploaded from the online
// declaration list, and viewed read-only from the declared grid.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "returns/annual_form.h"
#include "returns/funds.h"
#include "returns/house_tax.h"
#include "returns/prepayment.h"
#include "returns/resource_tax.h"
#include "returns/return_forms.h"
#include "returns/stamp_tax.h"
#include "returns/surcharge.h"
#include "returns/tax_table_declare_form.h"
#include "returns/tax_table_input_form.h"
#include "returns/tax_table_type_form.h"
#include "returns/town_land.h"
#include "returns/vehicle_tax.h"
#include "returns/withholding_summary.h"
#include "window_world.h"
#include "support/return_form_driver.h"
#include "support/sample_taxpayer.h"
#include "ui/edit_grid.h"
#include "ui/grid.h"
#include "ui/link_delegate.h"

using namespace quill;
using quill::testing::driver::enter;

namespace {

// The service answers uploads with "待征".
struct World : integration::WindowWorld {
  World() : WindowWorld("result=1\n") {}
};

}  // namespace

class NewReturnsTest : public QObject {
  Q_OBJECT
 private slots:
  void enteredUploadedAndViewed() {
    World w;
    const auto row = [](int line) { return prepaymentSheet().lineRow(line); };
    // Each kind holds four things: the chooser position that opens it, the type code the opened
    // form must carry, how to fill it, and the final tax the index must record after the upload.
    struct Kind {
      int chooserIndex;
      const char* typeCode;
      std::function<void(ReturnForm*)> fill;
      const char* taxFinal;
    } kinds[] = {
        {3, "SB004",
         [](ReturnForm* f) {
           // An amount of 20000 is expected to give 6.00, which is three ten-thousandths of it.
           // The same 6.00 is checked again in the tax due column when the return is reopened.
           enter(f->detailGrid(0), 0, stamp_tax::kItem, "1201");
           enter(f->detailGrid(0), 0, stamp_tax::kCategory, "120101");
           enter(f->detailGrid(0), 0, stamp_tax::kAmount, "20000");
         },
         "6.00"},
        {2, "SB003",
         [](ReturnForm* f) {
           // Two surcharge lines of 1000 each are expected to reach the index as a final tax of
           // 100.00 in all.
           enter(f->detailGrid(0), 0, surcharge::kKind, "10");
           enter(f->detailGrid(0), 0, surcharge::kBasis, "100101");
           enter(f->detailGrid(0), 0, surcharge::kAmount, "1000");
           enter(f->detailGrid(0), 1, surcharge::kKind, "70");
           enter(f->detailGrid(0), 1, surcharge::kBasis, "700101");
           enter(f->detailGrid(0), 1, surcharge::kAmount, "1000");
         },
         "100.00"},
        {4, "SB005",
         [&](ReturnForm* f) {
           enter(f->detailGrid(0), 0, prepayment::kCurrent, "040101");
           for (int c : {int(prepayment::kCurrent), int(prepayment::kCumulative)})
             for (auto [line, text] : {std::pair{2, "1000"}, {3, "400"}, {5, "0"}, {6, "0"},
                                       {10, "0"}, {11, "0"}})
               enter(f->detailGrid(0), row(line), c, text);
         },
         "150.00"},
        {1, "SB002",
         [](ReturnForm* f) {
           // A quantity of 1000 under this code is expected to be indexed as 3000.00.
           enter(f->detailGrid(0), 0, resource_tax::kCode, "080301");
           enter(f->detailGrid(0), 0, resource_tax::kQuantity, "1000");
         },
         "3000.00"},
        {5, "SB007",
         [](ReturnForm* f) {
           using namespace withholding_summary;
           // One withholding line for two persons covers November 2026 with an income of 10000. It
           // is expected to end at 580.00.
           enter(f->detailGrid(0), 0, kPersons, "2");
           enter(f->detailGrid(0), 0, kItem, "070101");
           enter(f->detailGrid(0), 0, kPeriodStart, "2026-11-01");
           enter(f->detailGrid(0), 0, kPeriodEnd, "2026-11-30");
           enter(f->detailGrid(0), 0, kIncome, "10000");
         },
         "580.00"},
        {6, "SB008",
         [](ReturnForm* f) {
           // An income of 100000 under this fund item is expected to give 100.00.
           enter(f->detailGrid(0), 0, funds::kKind, "96");
           enter(f->detailGrid(0), 0, funds::kItem, "960101");
           enter(f->detailGrid(0), 0, funds::kIncome, "100000");
         },
         "100.00"},
        {7, "SB009",
         [](ReturnForm* f) {
           // For the house, land use and vehicle returns the period tax is typed in directly. It
           // reaches the index unchanged apart from two decimals: 6000.00, 15000.00 and 360.00.
           enter(f->detailGrid(0), 0, house_tax::kBuilding, "Office");
           enter(f->detailGrid(0), 0, house_tax::kInitialValue, "1200000");
           enter(f->detailGrid(0), 0, house_tax::kResidualValue, "1000000");
           enter(f->detailGrid(0), 0, house_tax::kPeriodTax, "6000");
         },
         "6000.00"},
        {8, "SB011",
         [](ReturnForm* f) {
           enter(f->detailGrid(0), 0, town_land::kCode, "130401");
           enter(f->detailGrid(0), 0, town_land::kArea, "2500");
           enter(f->detailGrid(0), 0, town_land::kPeriodTax, "15000");
         },
         "15000.00"},
        {11, "SB027",
         [](ReturnForm* f) {
           enter(f->detailGrid(0), 0, vehicle_tax::kCode, "280101");
           enter(f->detailGrid(0), 0, vehicle_tax::kStandard, "3");
           enter(f->detailGrid(0), 0, vehicle_tax::kPeriodTax, "360");
         },
         "360.00"},
    };
    // There are nine kinds. The lists below hold count data rows plus a heading row and a closing
    // row.
    const int count = static_cast<int>(std::size(kinds));

    // Entered through the chooser of the input list.
    auto* input = new TTaxTableInputForm(w.context);
    int chooserIndex = 0;
    std::function<void(ReturnForm*)> onReturn;
    // The chooser is moved to the index the loop last stored in chooserIndex and given the same
    // runner. The return form it opens is then shown and passed to onReturn. All of this happens
    // inside newReturn.
    std::function<void(QDialog*)> run = [&](QDialog* d) {
      if (auto* chooser = qobject_cast<TtaxTableTypeForm*>(d)) {
        chooser->setModalRunner(run);
        chooser->kindList()->setCurrentIndex(chooserIndex);
        chooser->confirm();
        chooser->close();
      } else if (auto* form = qobject_cast<ReturnForm*>(d)) {
        form->show();
        if (onReturn) onReturn(form);
      }
    };
    input->setModalRunner(run);
    input->show();
    // The lambda captures k by reference, which works because onReturn is only called inside the
    // same iteration's newReturn.
    for (const Kind& k : kinds) {
      chooserIndex = k.chooserIndex;
      onReturn = [&](ReturnForm* f) {
        QCOMPARE(f->definition().typeCode, std::string(k.typeCode));
        k.fill(f);
        f->save();
      };
      input->newReturn();
      QCOMPARE(QString::fromStdString(w.op.last().text), QString("保存成功！"));
    }
    QCOMPARE(input->enteredGrid()->gridModel()->rowCount(), count + 2);

    // Reopened from the entered grid with every value.
    for (int r = 1; r <= count; ++r) {
      // Column 1 of each entered row holds a link. Parsing it and emitting the delegate's
      // linkClicked opens the return just as a click would. typeCode being non-empty afterwards
      // proves a form did open. Forms opened from the entered grid keep their Save button.
      QString typeCode;
      onReturn = [&](ReturnForm* f) {
        typeCode = QString::fromStdString(f->definition().typeCode);
        QVERIFY(f->saveButton()->isVisibleTo(f));
        if (typeCode == "SB004")
          QCOMPARE(f->detailGrid(0)->model()->index(0, stamp_tax::kTaxDue).data().toString(),
                   QString("6.00"));
        f->close();
      };
      const QString link = input->enteredGrid()->gridModel()->text(r, 1);
      QVERIFY(link.contains("href"));
      std::string href, text;
      parseLinkCell(link.toStdString(), href, text);
      emit qobject_cast<LinkDelegate*>(input->enteredGrid()->itemDelegate())
          ->linkClicked(QString::fromStdString(href), r, 1);
      QVERIFY(!typeCode.isEmpty());
    }

    // Uploaded together from the online declaration list.
    auto* declare = new TtaxTableDeclareForm(w.context, w.session);
    declare->show();
    GridModel* rows = declare->grid()->gridModel();
    QCOMPARE(rows->rowCount(), count + 2);
    // Rows 1 to count are all ticked and uploaded in a single call. Afterwards each type code has
    // exactly one index entry. That entry has left status "1" and holds the kind's expected final
    // tax.
    for (int r = 1; r <= count; ++r) rows->setChecked(r, true);
    declare->upload();
    QCOMPARE(w.op.last().caption, std::string("成功提示"));
    for (const Kind& k : kinds) {
      const InfoList e = searchIndex(testing::kSampleUser, "01", "", "", k.typeCode, "");
      QCOMPARE(e.size(), size_t(1));
      QVERIFY(e[0].TaxStutasCode != "1");
      QCOMPARE(e[0].TaxFinal, std::string(k.taxFinal));
    }
    declare->close();

    // Viewed read-only from the declared grid.
    input->rebuild();
    QCOMPARE(input->declaredGrid()->gridModel()->rowCount(), count + 2);
    for (int r = 1; r <= count; ++r) {
      bool viewed = false;
      onReturn = [&](ReturnForm* f) {
        viewed = true;
        QVERIFY(!f->saveButton()->isVisibleTo(f));
        for (int c = 0; c < f->detailGrid(0)->model()->columnCount(); ++c)
          QVERIFY(!(f->detailGrid(0)->model()->index(0, c).flags() & Qt::ItemIsEditable));
        f->close();
      };
      std::string href, text;
      parseLinkCell(input->declaredGrid()->gridModel()->text(r, 1).toStdString(), href, text);
      emit qobject_cast<LinkDelegate*>(input->declaredGrid()->itemDelegate())
          ->linkClicked(QString::fromStdString(href), r, 1);
      QVERIFY(viewed);
    }
    input->close();
    for (const auto& s : w.op.shown) QVERIFY2(!s.isErrorReport, s.text.c_str());
  }

  // Last year's annual return: the main return and four schedules entered
  // through the chooser, saved, reopened with every figure, uploaded, viewed.
  void annualReturnEnteredUploadedAndViewed() {
    World w;
    using namespace annual;
    using mainsheet::kAmount;
    using mainsheet::kLabel2;
    // Returns the row that holds line n of the given annual grid.
    const auto line = [](annual::Grid g, int n) { return gridDefinition(g).lineRow(n); };
    auto* input = new TTaxTableInputForm(w.context);
    std::function<void(TEnIncomeperYearForm*)> onReturn;
    std::function<void(QDialog*)> run = [&](QDialog* d) {
      if (auto* chooser = qobject_cast<TtaxTableTypeForm*>(d)) {
        chooser->setModalRunner(run);
        // The annual return is chosen by its text, so this does not depend on its position in the
        // chooser.
        chooser->kindList()->setCurrentIndex(chooser->kindList()->findText("企业所得税年度纳税申报表"));
        chooser->confirm();
        chooser->close();
      } else if (auto* form = qobject_cast<TEnIncomeperYearForm*>(d)) {
        form->show();
        if (onReturn) onReturn(form);
      }
    };
    input->setModalRunner(run);
    input->show();

    onReturn = [&](TEnIncomeperYearForm* f) {
      QCOMPARE(f->beginPicker()->date(), QDate(2025, 1, 1));
      EditGrid* main = f->grid(kMain);
      for (const LineDefinition& l : gridDefinition(kMain).lines)
        if (l.number > 0 && !l.entered.empty())
          enter(main, line(kMain, l.number), kAmount, l.number == 1 ? "2000" : l.number == 15 ? "500" : "0");
      enter(main, line(kMain, kRateLine), kAmount, "33");
      QCOMPARE(main->model()->index(line(kMain, 83), kAmount).data().toString(), QString("495.00"));
      // The signature rows take a date, a name and numbers. Row 87 is filled in both its kLabel2
      // and kAmount columns.
      enter(main, signatureRow(87), kLabel2, "2026-01-20");
      enter(main, signatureRow(85), kAmount, "2026-01-20");
      enter(main, signatureRow(86), kAmount, "Li");
      enter(main, signatureRow(87), kAmount, "ZH-001");
      enter(main, signatureRow(88), kAmount, "021-1234");
      // A sheet with totals, a growing grid, a class list, a grid with its total row.
      for (int n = 2; n <= 10; ++n) enter(f->grid(kRevenue), line(kRevenue, n), revenue::kAmount, "200");
      // The bad-debt and advertising grids each get one first row. The single donation of 25
      // appears in the donations footer as 25.00.
      enter(f->grid(kBadDebtIncurred), 0, baddebt::kAmount, "30");
      enter(f->grid(kBadDebtIncurred), 0, baddebt::kDue, "2025-06-30");
      enter(f->grid(kAdvertising), 0, advertising::kClass, "二、报刊杂志广告");
      enter(f->grid(kAdvertising), 0, advertising::kSpent, "60");
      enter(f->grid(kDonations), 0, donation::kAmount, "25");
      f->save();
    };
    input->newReturn();
    QCOMPARE(QString::fromStdString(w.op.last().text), QString("保存成功！"));
    QCOMPARE(input->enteredGrid()->gridModel()->rowCount(), 3);

    // Reopened from the entered grid with every figure.
    bool reopened = false;
    onReturn = [&](TEnIncomeperYearForm* f) {
      reopened = true;
      QVERIFY(f->saveButton()->isVisibleTo(f));
      QCOMPARE(f->grid(kMain)->model()->index(line(kMain, 43), kAmount).data().toString(), QString("1500.00"));
      QCOMPARE(f->grid(kMain)->model()->index(line(kMain, kRateLine), kAmount).data().toString(), QString("33"));
      QCOMPARE(f->grid(kRevenue)->model()->index(line(kRevenue, 1), revenue::kAmount).data().toString(),
               QString("1800.00"));
      QCOMPARE(f->grid(kBadDebtIncurred)->model()->index(0, baddebt::kDue).data().toString(),
               QString("2025-06-30"));
      QCOMPARE(f->grid(kAdvertising)->model()->index(0, advertising::kClass).data().toString(),
               QString("二、报刊杂志广告"));
      QCOMPARE(f->grid(kDonations)->footerModel()->index(0, donation::kAmount).data().toString(),
               QString("25.00"));
      f->close();
    };
    std::string href, text;
    parseLinkCell(input->enteredGrid()->gridModel()->text(1, 1).toStdString(), href, text);
    emit qobject_cast<LinkDelegate*>(input->enteredGrid()->itemDelegate())
        ->linkClicked(QString::fromStdString(href), 1, 1);
    QVERIFY(reopened);

    // Uploaded from the online declaration list.
    auto* declare = new TtaxTableDeclareForm(w.context, w.session);
    declare->show();
    GridModel* rows = declare->grid()->gridModel();
    QCOMPARE(rows->rowCount(), 3);
    rows->setChecked(1, true);
    declare->upload();
    QCOMPARE(w.op.last().caption, std::string("成功提示"));
    const InfoList e = searchIndex(testing::kSampleUser, "01", "", "", "SB016", "");
    QCOMPARE(e.size(), size_t(1));
    QVERIFY(e[0].TaxStutasCode != "1");
    QCOMPARE(e[0].TaxFinal, std::string("495.00"));
    declare->close();

    // Viewed read-only from the declared grid.
    input->rebuild();
    QCOMPARE(input->declaredGrid()->gridModel()->rowCount(), 3);
    bool viewed = false;
    onReturn = [&](TEnIncomeperYearForm* f) {
      viewed = true;
      QVERIFY(!f->saveButton()->isVisibleTo(f));
      QVERIFY(!(f->grid(kMain)->model()->index(line(kMain, 1), kAmount).flags() & Qt::ItemIsEditable));
      QVERIFY(!(f->grid(kDonations)->model()->index(0, donation::kAmount).flags() & Qt::ItemIsEditable));
      QCOMPARE(f->grid(kMain)->model()->index(line(kMain, 83), kAmount).data().toString(), QString("495.00"));
      f->close();
    };
    parseLinkCell(input->declaredGrid()->gridModel()->text(1, 1).toStdString(), href, text);
    emit qobject_cast<LinkDelegate*>(input->declaredGrid()->itemDelegate())
        ->linkClicked(QString::fromStdString(href), 1, 1);
    QVERIFY(viewed);
    input->close();
    for (const auto& s : w.op.shown) QVERIFY2(!s.isErrorReport, s.text.c_str());
  }
};

QTEST_MAIN(NewReturnsTest)
#include "new_returns_test.moc"
