// The history searches over the document index: filters by date, kind and
// status, the split into entered and declared grids, and the cells shown.
#include "queries/history_search.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "store/declaration_lists.h"
#include "support/program_folder.h"

namespace quill {
namespace {

using namespace history;

// The user whose index the fixture creates and whose materials every search in this file reads.
constexpr const char* kUser = "310104000000001";

// Each test gets a fresh program folder and an index for kUser holding eight materials, seven of
// them declared in March 2027 and one in January.
struct HistorySearch : ::testing::Test {
  testing::ProgramFolder folder;
  HistorySearch() {
    // The per-user xml folder is made before createUserIndex runs and before any entry is added.
    std::filesystem::create_directories(std::string("xml/") + kUser);
    createUserIndex(kUser);
    // One material of each class this month in both states, and one old one.
    add("01", "SB001", "营业税纳税解缴申报表", "2027-03-02", {"1", "已录入"});
    add("01", "SB004", "印花税纳税申报表", "2027-03-05", {"7", "入库"});
    add("01", "SB001", "营业税纳税解缴申报表", "2027-01-20", {"2", "已上传"});
    add("04", "SHB01", "岚泽省社会保险费缴费申请表", "2027-03-03", {"1", "已录入"});
    add("04", "SHB01", "岚泽省社会保险费缴费申请表", "2027-03-04", {"2", "已上传"});
    add("02", "CW001", "资产负债表类", "2027-03-06", {"2", "已上传"});
    add("02", "CW002", "利润及利润分配表类", "2027-03-07", {"7", "入库"});
    add("03", "GS001", "个人所得税代扣代缴明细信息查询", "2027-03-08", {"1", "已录入未上传"});
  }
  // Numbers the entries: the nth add gets MaterialId IDn and TaxFinal n.00. So 1.00 is the entered
  // business tax return, 2.00 the booked stamp return and 3.00 the January upload, and the
  // expected rows below name materials by these amounts.
  int count = 0;
  // Every entry shares the February tax term, so only DeclareDate and OccurTime, both set to date,
  // decide whether it falls in a searched range.
  void add(const char* cls, const char* type, const char* name, const char* date, TaxStatus s) {
    RSimpleInfo e;
    e.MaterialId = "ID" + std::to_string(++count);
    e.DataClassCode = cls;
    e.MaterialTypeCode = type;
    e.MaterialTypeName = name;
    e.TaxTermBegin = "2027-02-01";
    e.TaxTermEnd = "2027-02-28";
    e.TaxFinal = std::to_string(count) + ".00";
    e.TaxStutasCode = s.code;
    e.TaxStutasName = s.name;
    e.UserId = kUser;
    e.DeclareDate = date;
    e.OccurTime = date;
    addOrReplaceIndexEntry(e);
  }
};

using V = std::vector<std::string>;
// The searched month. The January 20 return lies before it, so it appears only where a search
// starts on January 1.
const Date kMarch1{2027, 3, 1}, kMarch31{2027, 3, 31};

// The amount (returns, insurance, details) or the linked name (statements) of each row.
std::string shown(const SearchTable& table, const FoundRow& row) {
  // The statement table is told apart by the address of the shared table object. Its cell 1 is a
  // link whose text is the material name, and "?" marks a cell that does not parse as a link.
  if (&table == &statementSearch()) {
    std::string href, text;
    return parseLinkCell(row.cells.at(1), href, text) ? text : "?";
  }
  // Personal tax details show their amount in column 2; returns and insurance show it in column 3.
  return row.cells.at(&table == &personalTaxSearch() ? 2 : 3);
}

TEST_F(HistorySearch, ChoicesFilterAndSplitTheMonthsMaterials) {
  struct Case {
    const SearchTable* table;
    size_t kind, status;
    std::vector<V> rows;  // per grid
  };
  // kind and status are indexes into the table's choice lists. For example, returns at 0,0 put
  // 2.00 (SB004, code 7) in the declared grid and 1.00 (SB001, code 1) in the entered grid, and
  // the January 3.00 is out of range. For returns, status 2 still keeps the booked 2.00, while for
  // statements the same choice drops the booked CW002.
  const Case cases[] = {
      // Returns and insurance: the declared grid, then the entered grid.
      {&returnSearch(), 0, 0, {{"2.00"}, {"1.00"}}},
      {&returnSearch(), 0, 1, {{}, {"1.00"}}},  // "已录入": the declared grid stays empty
      {&returnSearch(), 0, 2, {{"2.00"}, {}}},
      {&returnSearch(), 1, 0, {{}, {"1.00"}}},  // business tax only
      {&insuranceSearch(), 0, 0, {{"5.00"}, {"4.00"}}},
      // Statements and details: one grid; the status choice filters the code exactly.
      {&statementSearch(), 0, 0, {{"资产负债表类", "利润及利润分配表类"}}},
      {&statementSearch(), 0, 2, {{"资产负债表类"}}},  // the booked "7" is hidden by "已上传"
      {&statementSearch(), 2, 0, {{"利润及利润分配表类"}}},
      {&personalTaxSearch(), 0, 1, {{"8.00"}}},
      {&personalTaxSearch(), 0, 2, {{}}},
  };
  for (const Case& c : cases) {
    // Labels any failure with the table title and both choice indexes.
    SCOPED_TRACE(std::string(c.table->title) + " kind " + std::to_string(c.kind) + " status " +
                 std::to_string(c.status));
    const auto found = search(*c.table, kUser, kMarch1, kMarch31, c.kind, c.status);
    // The grid count is part of the expectation, so a table keeps all its grids even when one of
    // them ends up empty.
    ASSERT_EQ(found.size(), c.rows.size());
    for (size_t g = 0; g < found.size(); ++g) {
      V got;
      for (const FoundRow& r : found[g]) got.push_back(shown(*c.table, r));
      EXPECT_EQ(got, c.rows[g]) << "grid " << g;
    }
  }
}

TEST_F(HistorySearch, RowsCarryNumberLinkDatesAndWhatOpensThem) {
  // Starting on January 1 brings in the January upload, so the declared grid holds it and the
  // booked stamp return, in that order.
  const auto found = search(returnSearch(), kUser, {2027, 1, 1}, kMarch31, 0, 0);
  ASSERT_EQ(found[0].size(), 2u);
  const FoundRow& booked = found[0][1];
  // Cell layout seen here: 0 the row number, 1 a link to the file with the type name, 2 the
  // declare date, 4 the status name, 5 the occur time and 6 the type code.
  EXPECT_EQ(booked.cells[0], "2");
  std::string href, text;
  ASSERT_TRUE(parseLinkCell(booked.cells[1], href, text));
  EXPECT_EQ(href, booked.fileName);
  EXPECT_EQ(text, "印花税纳税申报表");
  EXPECT_EQ(booked.cells[2], "2027-03-05");
  EXPECT_EQ(booked.cells[4], "入库");
  EXPECT_EQ(booked.cells[5], "2027-03-05");
  EXPECT_EQ(booked.cells[6], "SB004");
  EXPECT_EQ(booked.typeCode, "SB004");

  const auto details = search(personalTaxSearch(), kUser, kMarch1, kMarch31, 0, 0);
  ASSERT_EQ(details[0].size(), 1u);
  ASSERT_TRUE(parseLinkCell(details[0][0].cells[1], href, text));
  // The detail link names the tax term's month; the fixture's terms all begin 2027-02-01.
  EXPECT_EQ(text, "2027年2月");
  EXPECT_EQ(details[0][0].cells[5], "1") << "the hidden status code";
  const auto statements = search(statementSearch(), kUser, kMarch1, kMarch31, 0, 0);
  // Statements show the year and month of the term begin in cell 2.
  EXPECT_EQ(statements[0][0].cells[2], "2027-02");
}

TEST_F(HistorySearch, StartAfterEndIsRefused) {
  try {
    // A start after the end throws an Error with this message instead of returning empty grids.
    search(returnSearch(), kUser, kMarch31, kMarch1, 0, 0);
    FAIL() << "no refusal";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "录入日期起应小于录入日期止！");
  }
  // Equal start and end are accepted; no material is dated March 1, so the declared grid is empty.
  EXPECT_EQ(search(returnSearch(), kUser, kMarch1, kMarch1, 0, 0)[0].size(), 0u);
}

TEST_F(HistorySearch, KindChoicesComeFromTheTypeTable) {
  const auto& kinds = returnSearch().kinds;
  // Sixteen choices. The first has an empty type code, which is why kind 0 filters nothing, and
  // the insurance type never appears among the return kinds.
  ASSERT_EQ(kinds.size(), 16u);
  EXPECT_STREQ(kinds[0].typeCode, "");
  EXPECT_STREQ(kinds[1].text, "营业税纳税(解缴)申报表");
  EXPECT_STREQ(kinds.back().typeCode, "SB027");
  for (const KindChoice& k : kinds) EXPECT_STRNE(k.typeCode, "SHB01");
}

}  // namespace
}  // namespace quill
