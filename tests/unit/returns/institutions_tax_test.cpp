// The institutions income tax return: its header of its own, the 56 typed
// lines and their checks, and the material it saves and restores.
#include "returns/institutions_tax.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/sheet.h"
#include "store/doc_index.h"
#include "store/guid.h"
#include "support/program_folder.h"
#include "support/sample_session.h"

namespace quill {
namespace {

using namespace institutions_tax;

// A fixed today keeps the default period, the December 2026 month, and the declare date
// predictable.
const Date kToday{2026, 12, 11};

// Every line typed as an operator would: book and adjusted amounts n and n + 0.5.
void fillAll(GridData& g) {
  SheetRef s(g);
  for (int n = 1; n <= kLines; ++n) {
    if (n != kShareLine && n < kFirstTaxLine) s.set(n, kBook, std::to_string(n));
    if (n != kShareLine) s.set(n, kAdjusted, std::to_string(n) + ".5");
  }
}

ReturnInput inputFor(const Session& session, const GridData& g) {
  const OwnHeader& h = institutionsTaxHeader();
  // The input carries a new material id, the return's own default period, the default header
  // values and the single sheet.
  ReturnInput in{newMaterialId(), ownDefaultPeriod(kToday), defaultHeaderValues(session), {}, {&g}};
  // The own header block is filled from the session's values, while the declaration block starts
  // empty for each case to fill.
  in.ownHeader = ownBlockCells(h.header, h.values(session));
  in.ownDeclaration = ownBlockCells(h.declaration, {});
  return in;
}

TEST(InstitutionsTax, SheetLinesAndTheirCells) {
  GridData g(institutionsTaxSheet());
  ASSERT_EQ(g.rowCount(), kLines);
  const auto row = [](int n) { return institutionsTaxSheet().lineRow(n); };
  EXPECT_EQ(row(1), 0);
  EXPECT_EQ(row(56), 55);
  EXPECT_EQ(g.cell(row(3), kItem), "    2.上级补助收入");
  EXPECT_EQ(g.cell(row(10), kItem).substr(0, 4), "   1");
  EXPECT_EQ(g.cell(row(31), kItem), "  10.社会保险缴款");
  EXPECT_EQ(g.cell(row(56), kItem), "九、期末应补（退）所得税额");
  EXPECT_EQ(g.cell(row(56), kLine), "56");
  EXPECT_EQ(g.cell(row(20), kBook), "——");
  EXPECT_EQ(g.cell(row(20), kAdjusted), "%");
  // The share line shows a dash for book and "%" for adjusted, and its adjusted cell is not an
  // amount, so what is typed is kept unformatted.
  EXPECT_FALSE(g.amountCell(row(20), kAdjusted)) << "the share is shown as typed";
  for (int n : {20, 47, 56}) {
    EXPECT_FALSE(g.editable(row(n), kBook)) << n;
    EXPECT_TRUE(g.centred(row(n), kBook)) << n;
    EXPECT_TRUE(g.editable(row(n), kAdjusted)) << n;
  }
  EXPECT_TRUE(g.editable(row(46), kBook));
  EXPECT_FALSE(g.centred(row(46), kBook));
  EXPECT_TRUE(g.centred(row(46), kLine));
  EXPECT_FALSE(g.editable(row(1), kItem));
  g.edit(row(5), kBook, "100", {Dictionaries{}, "SB006"});
  EXPECT_EQ(SheetRef(g).text(1, kBook), "") << "nothing is computed, also no total";
}

TEST(InstitutionsTax, ChecksStopAtTheFirstFault) {
  testing::ProgramFolder folder;
  const Session session = testing::sampleTaxpayer();
  const ReturnDefinition& def = institutionsTaxDefinition();
  struct Case {
    const char* what;
    std::function<void(ReturnInput&, GridData&)> change;
    std::optional<std::string> message;
  } cases[] = {
      {"all typed", [](ReturnInput&, GridData&) {}, std::nullopt},
      {"no registration code",
       [](ReturnInput& in, GridData&) {
         in.header.TaxRegCode = "";
         // The period is also broken here, but the registration code message is returned, which
         // shows the code is checked first.
         in.period.end = in.period.begin;  // checked after the code
       },
       "纳税人识别号不能为空！"},
      {"one day", [](ReturnInput& in, GridData&) { in.period.end = in.period.begin; },
       "税款所属期范围不对！"},
      {"line 3 without book amount", [](ReturnInput&, GridData& g) { SheetRef(g).set(3, kBook, ""); },
       "第3账载金额不能为空！"},
      {"line 3 without adjusted amount",
       [](ReturnInput&, GridData& g) { SheetRef(g).set(3, kAdjusted, " "); },
       "第3行按税法规定自行调整后金额不能为空！"},
      {"line 48 without adjusted amount",
       [](ReturnInput&, GridData& g) { SheetRef(g).set(48, kAdjusted, ""); },
       "第48行按税法规定自行调整后金额不能为空！"},
      {"line 20 emptied", [](ReturnInput&, GridData& g) { SheetRef(g).set(20, kAdjusted, ""); },
       std::nullopt},
      {"amounts need not be numbers elsewhere",
       [](ReturnInput&, GridData& g) { SheetRef(g).set(5, kBook, "约100"); }, std::nullopt},
      {"line 56 not a number",
       [](ReturnInput&, GridData& g) { SheetRef(g).set(56, kAdjusted, "一百"); },
       "第56行按税法规定自行调整后金额必须为金额！"},
  };
  // Each case starts from a fully typed sheet and a fresh input, so at most the case's own change
  // can fail.
  for (const Case& c : cases) {
    GridData g(institutionsTaxSheet());
    fillAll(g);
    ReturnInput in = inputFor(session, g);
    c.change(in, g);
    EXPECT_EQ(checkReturn(def, in, kToday), c.message) << c.what;
  }
}

TEST(InstitutionsTax, SavesEveryValueAndReopensWithTheStoredHeader) {
  testing::ProgramFolder folder;
  Session session = testing::sampleTaxpayer();
  const ReturnDefinition& def = institutionsTaxDefinition();
  GridData g(institutionsTaxSheet());
  fillAll(g);
  SheetRef(g).set(20, kAdjusted, "35");
  SheetRef(g).set(56, kAdjusted, "-120");
  SheetRef(g).set(kRateLine, kAdjusted, "33.333");
  ReturnInput in = inputFor(session, g);
  // Declaration cells are addressed as [row][col]: [0][1] is filed as Taxpayer_1, [2][3] as
  // Agent_3 and [1][5] as WriterTel.
  in.ownDeclaration[0][1] = "张三";
  in.ownDeclaration[2][3] = "代办章";
  in.ownDeclaration[1][5] = "021-1234";
  ASSERT_EQ(checkReturn(def, in, kToday), std::nullopt);
  const std::string file = saveReturn(def, in, session, kToday);

  // Filtering by user, "01" and the type code finds exactly the return just saved.
  const InfoList entries = searchIndex(session.UserID, "01", "", "", "SB006", "");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].TaxFinal, "-120.00") << "a refund is accepted";
  EXPECT_EQ(entries[0].MaterialTypeName, "事业单位、社会团体、民办非企业单位企业所得税纳税申报表");
  EXPECT_EQ(entries[0].TaxTermBegin, "2026-12-01");
  EXPECT_EQ(entries[0].TaxTermEnd, "2026-12-31");

  const MaterialContent content = *readMaterial(file, session.UserID, "01", "SB006");
  const Record& main = *content.tables[0].main;
  // The address and sort code come from the first taxpayer record and the bank code from the first
  // bank record, as they were at save time.
  const RTaxpayerBasicInfo& t = *session.dictionaries.TaxpayerBasicInfoList.first();
  EXPECT_EQ(main["TaxRegCode"], session.TaxRegCode);
  EXPECT_EQ(main["DeclareDate"], "2026-12-11");
  EXPECT_EQ(main["Address"], t.RegAddress);
  EXPECT_EQ(main["CorpSort"], t.EnterpriseSortCode);
  EXPECT_EQ(main["Bank"], session.dictionaries.BankInfoList.first()->BankCode);
  EXPECT_EQ(main["Taxpayer_1"], "张三");
  EXPECT_EQ(main["Agent_3"], "代办章");
  EXPECT_EQ(main["WriterTel"], "021-1234");
  // Declaration cells that were never typed are stored as empty fields.
  EXPECT_EQ(main["Taxpayer_4"], "");
  const Rows& lines = content.tables[0].details[0];
  ASSERT_EQ(lines.size(), 56u);
  EXPECT_EQ(lines[19].values(), (std::vector<std::string>{"20", "——", "35"}));
  // Amounts are filed as shown; the rate of line 49 as typed.
  EXPECT_EQ(lines[50].values(), (std::vector<std::string>{"51", "——", "51.50"}));
  EXPECT_EQ(lines[55]["Item_1"], "-120.00");
  EXPECT_EQ(lines[48].values(), (std::vector<std::string>{"49", "——", "33.333"}));

  // The dictionaries change; the reopened return shows what was stored, and
  // a dash lost from a file is the form's again.
  session.dictionaries.TaxpayerBasicInfoList.records.at(0).RegAddress = "新地址";
  MaterialContent altered = content;
  altered.tables[0].details[0][47].at(1) = "";
  GridData back(institutionsTaxSheet());
  std::vector<GridData*> grids{&back};
  Period period;
  HeaderValues header;
  HeaderCells declaration;
  OwnCells own;
  restoreReturn(def, altered, period, header, declaration, grids, &own);
  EXPECT_EQ(period.begin, (Date{2026, 12, 1}));
  EXPECT_EQ(header.TaxRegCode, session.TaxRegCode);
  EXPECT_EQ(own.header, in.ownHeader);
  EXPECT_EQ(own.header[0][3], main["Address"]);
  EXPECT_NE(main["Address"], "新地址");
  EXPECT_EQ(own.declaration, in.ownDeclaration);
  // normaliseMoney gives the typed sheet's amounts their two-place form, so it can be compared
  // cell for cell with the restored one.
  g.normaliseMoney();  // the figures as the form showed them
  for (int r = 0; r < g.rowCount(); ++r)
    for (int c = 0; c < kColumns; ++c) EXPECT_EQ(back.cell(r, c), g.cell(r, c)) << r << "," << c;
}

}  // namespace
}  // namespace quill
