/*
 * Tests the shared return header: the default tax period for a filing date and the period rules.
 * It also covers the main record built from the header values and declaration cells, and how a
 * stored record restores them. Monthly and half-yearly headers differ in record layout and in
 * where their cells sit, so the cases cover both kinds.
 */
#include "returns/return_header.h"

#include <gtest/gtest.h>

namespace quill {

TEST(ReturnHeader, DefaultPeriods) {
  using H = HeaderKind;
  // Monthly defaults to the whole previous month. March 2024 gives February with its 29 days, and
  // January gives December of the year before.
  EXPECT_EQ(defaultPeriod(H::Monthly, {2024, 3, 15}), (Period{{2024, 2, 1}, {2024, 2, 29}}));
  EXPECT_EQ(defaultPeriod(H::Monthly, {2024, 1, 10}), (Period{{2023, 12, 1}, {2023, 12, 31}}));
  // Half-yearly defaults to the half that holds the date: 30 June is still the first half, and 1
  // July starts the second.
  EXPECT_EQ(defaultPeriod(H::HalfYearly, {2024, 6, 30}), (Period{{2024, 1, 1}, {2024, 6, 30}}));
  EXPECT_EQ(defaultPeriod(H::HalfYearly, {2024, 7, 1}), (Period{{2024, 7, 1}, {2024, 12, 31}}));
}

TEST(ReturnHeader, PeriodCheck) {
  using H = HeaderKind;
  const Date today{2024, 7, 15};
  // The end must fall after the begin: a two-day span passes, while a single day or a reversed
  // span fails. A monthly period may lie in an earlier year, but a half-yearly one must fall in
  // the current year.
  struct Case {
    H kind;
    Period period;
    std::optional<std::string> message;
  } cases[] = {
      {H::Monthly, {{2024, 6, 1}, {2024, 6, 30}}, std::nullopt},
      {H::Monthly, {{2024, 6, 1}, {2024, 6, 2}}, std::nullopt},
      {H::Monthly, {{2024, 6, 1}, {2024, 6, 1}}, "税款所属期范围不对！"},
      {H::Monthly, {{2024, 6, 30}, {2024, 6, 1}}, "税款所属期范围不对！"},
      {H::Monthly, {{2023, 6, 1}, {2023, 6, 30}}, std::nullopt},
      {H::HalfYearly, {{2024, 7, 1}, {2024, 12, 31}}, std::nullopt},
      {H::HalfYearly, {{2023, 7, 1}, {2023, 12, 31}}, "税款所属期必须在本年内！"},
      {H::HalfYearly, {{2024, 7, 1}, {2024, 7, 1}}, "税款所属期范围不对！"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(checkPeriod(c.kind, c.period, today), c.message) << isoText(c.period.begin);
}

TEST(ReturnHeader, MainRecordAndRestore) {
  // The bank account holds an old value so the restore below can tell the stored value from a
  // newer one.
  HeaderValues values{"310104000000001", "上海汇通信息技术有限公司", "3101040000218", "6222-OLD"};
  HeaderCells declaration = declarationCells();
  declaration[0][1] = "王建国";
  declaration[1][1] = "李会计";
  declaration[2][3] = "021-12345678";
  declaration[1][5] = "代理人";
  const Period period{{2024, 2, 1}, {2024, 2, 29}};
  Record monthly = mainRecord(HeaderKind::Monthly, period, values, declaration, {2024, 3, 15});
  EXPECT_EQ(monthly.layout().name, "RSB001Main");
  // Values follow the RSB001Main layout: period begin and end, filing date, the first three header
  // values, three 01 codes, the bank account, then the declaration entries with their blanks kept.
  EXPECT_EQ(monthly.values(),
            (std::vector<std::string>{"2024-02-01", "2024-02-29", "2024-03-15", "310104000000001",
                                      "上海汇通信息技术有限公司", "3101040000218", "01", "01", "01",
                                      "6222-OLD", "王建国", "李会计", "", "", "", "021-12345678", "",
                                      "", "", "代理人", "", ""}));
  Record halfYear = mainRecord(HeaderKind::HalfYearly, period, values, declaration, {2024, 3, 15});
  // The half-yearly return uses its own layout but stores the same 01 codes.
  EXPECT_EQ(halfYear.layout().name, "RSB009Main");
  EXPECT_EQ(halfYear["LevyManaMethod"], "01");
  EXPECT_EQ(halfYear["LevyTypeCode"], "01");

  // A reopened return shows what was stored, not today's dictionaries.
  Period restored;
  HeaderValues shown{"x", "x", "x", "6222-NEW"};
  HeaderCells cells;
  // The restore fills all three outputs from the record, so the shown 6222-NEW gives way to the
  // stored 6222-OLD.
  restoreHeader(monthly, restored, shown, cells);
  EXPECT_EQ(restored, period);
  EXPECT_EQ(shown.BankAccount, "6222-OLD");
  EXPECT_EQ(cells, declaration);
  monthly["TaxTermEnd"] = "2024-02-30";
  // A stored end date that is no real date makes the restore throw rather than return a period.
  EXPECT_ANY_THROW(restoreHeader(monthly, restored, shown, cells));
}

TEST(ReturnHeader, GridsOfTheTwoBases) {
  HeaderValues v{"C", "N", "I", "B"};
  auto monthly = headerCells(HeaderKind::Monthly, v);
  // Monthly and half-yearly grids put their fixed texts and the bank account in different cells,
  // with two spans against one.
  EXPECT_EQ(monthly[2][3], "查账征收");
  EXPECT_EQ(monthly[2][5], "实时扣款");
  EXPECT_EQ(headerSpans(HeaderKind::Monthly).size(), 2u);
  auto half = headerCells(HeaderKind::HalfYearly, v);
  EXPECT_EQ(half[1][5], "查账征收");
  EXPECT_EQ(half[2][3], "正常开票");
  EXPECT_EQ(half[1][3], "B");
  EXPECT_EQ(headerSpans(HeaderKind::HalfYearly).size(), 1u);
  EXPECT_TRUE(isHeaderLabel(HeaderKind::HalfYearly, 1, 4));
  EXPECT_FALSE(isHeaderLabel(HeaderKind::Monthly, 1, 4));
  // Seven of the 3 by 6 declaration cells are editable; row index 3 lies outside and reports
  // false.
  int editable = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) editable += declarationEditable(r, c);
  EXPECT_EQ(editable, 7);
  EXPECT_FALSE(declarationEditable(2, 1));
  EXPECT_FALSE(declarationEditable(3, 3)) << "the fourth row is never reached";
}

}  // namespace quill
