/*
 * Tests the table of material types together with the period and deadline helpers. Type codes map
 * to numbers and back; unknown, lower-case and unassigned entries give 0 or an empty code. Returns
 * and their sub-codes map to tax types. Default periods are computed from a given date, and period
 * labels name a year, quarter, half year or month. Declare and payment deadlines are looked up in
 * a Dictionaries built inside the test: its levy authorisations give a term code per tax type, and
 * its custom terms give the dates for a period.
 */
#include "store/material_types.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "store/dictionaries.h"

namespace quill {

TEST(MaterialTypes, CodesAndNumbersConvertBothWays) {
  struct Case {
    const char* code;
    int number;
  } cases[] = {{"SB001", 1}, {"SB027", 27}, {"SHB01", 12}, {"GS001", 20}, {"CW003", 19},
               {"SB016", 16}, {"SB012", 0},  {"SB015", 0},  {"", 0},       {"sb001", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(materialTypeNumber(c.code), c.number) << c.code;
    if (c.number) {
      EXPECT_EQ(materialTypeCode(c.number), c.code);
    }
  }
  // Numbers with no type, including 0 and negatives, give an empty code.
  for (int unassigned : {0, 15, 21, 26, 28, -1}) EXPECT_EQ(materialTypeCode(unassigned), "");
  // Every number offered in the chooser must lead to a type with a non-empty chooser name.
  for (int n : chooserTypeNumbers()) EXPECT_NE(findMaterialType(materialTypeCode(n))->chooserName[0], 0);
}

TEST(MaterialTypes, TaxTypesOfReturnsAndSubCodes) {
  EXPECT_EQ(taxTypeOf("SB001"), "03");
  // A sub-code such as SB0032 can carry a tax type even where its parent SB003 has none.
  EXPECT_EQ(taxTypeOf("SB0032"), "70");
  EXPECT_EQ(taxTypeOf("SB0131"), "29");
  EXPECT_EQ(fixedArticleItemOf("SB0092"), "110002");
  // These codes give no tax type at all.
  for (const char* none : {"SB003", "SB006", "SB008", "SB009", "SB010", "SB013", "SB014", "SB016", ""})
    EXPECT_EQ(taxTypeOf(none), "") << none;
}

TEST(MaterialTypes, DefaultPeriods) {
  const Date jan{2009, 1, 15}, jul{2009, 7, 15};
  // From mid-January the previous month and the previous year both fall in 2008.
  EXPECT_EQ(previousMonth(jan), (Period{{2008, 12, 1}, {2008, 12, 31}}));
  EXPECT_EQ(previousYear(jan), (Period{{2008, 1, 1}, {2008, 12, 31}}));
  EXPECT_EQ(currentHalfYear(jul), (Period{{2009, 7, 1}, {2009, 12, 31}}));
  EXPECT_EQ(currentHalfYear(jan), (Period{{2009, 1, 1}, {2009, 6, 30}}));
  // Month ends follow leap years: February 2008 ends on the 29th, February 2009 on the 28th.
  EXPECT_EQ(currentMonth({2008, 2, 10}), (Period{{2008, 2, 1}, {2008, 2, 29}}));
  // From 31 March the previous month is the whole of February.
  EXPECT_EQ(previousMonth({2009, 3, 31}), (Period{{2009, 2, 1}, {2009, 2, 28}}));
}

TEST(MaterialTypes, PeriodLabels) {
  struct Case {
    const char* begin;
    const char* end;
    const char* label;
  } cases[] = {
      {"2008-01-01", "2008-12-31", "2008年"},      {"2008-01-01", "2008-03-31", "2008年1季度"},
      {"2008-04-01", "2008-06-30", "2008年2季度"}, {"2008-07-01", "2008-09-30", "2008年3季度"},
      {"2008-10-01", "2008-12-31", "2008年4季度"}, {"2008-01-01", "2008-06-30", "2008年上半年"},
      {"2008-07-01", "2008-12-31", "2008年下半年"}, {"2008-05-01", "2008-05-31", "2008年05月"},
      {"2008-02-01", "2008-04-30", ""},             {"2008-12-01", "2009-12-31", "2008年12月"},
  };
  // The span from February to April is not a year, quarter, half year or month, so it gets no
  // label. A span running into the next year is labelled by its start month.
  for (const Case& c : cases) EXPECT_EQ(periodLabel(c.begin, c.end), c.label) << c.begin;
  // An impossible date such as 30 February throws.
  EXPECT_THROW(periodLabel("2008-02-30", "2008-02-28"), Error);
}

TEST(MaterialTypes, DeadlinesComeFromTheAuthorisedLevyTerm) {
  Dictionaries d;
  auto auth = [](const char* taxType, const char* term) {
    RLevyAuthDetail a;
    a.TaxTypeCode = taxType;
    a.CostomTermCode = term;
    return a;
  };
  auto term = [](const char* taxType, const char* code, const char* from, const char* to,
                 const char* file, const char* pay) {
    RLvyCustomTerm t;
    t.TaxTypeCode = taxType;
    t.LvyCustomTermCode = code;
    t.TaxTermStart = from;
    t.TaxTermEnd = to;
    t.LvyTermDate = file;
    t.CustomTermDate = pay;
    return t;
  };
  // Tax type 03 is authorised twice, A and then M; the later M decides which terms apply.
  d.LevyAuthDetailList.records = {auth("03", "A"), auth("03", "M"), auth("10", "M")};
  // Two M terms of 03 cover January. The later one, filing by 2009-02-12 and paying by 2009-02-16,
  // wins over the earlier 02-10 and 02-15. The last term has an empty tax type.
  d.LvyCustomTermList.records = {
      term("03", "M", "2009-01-01", "2009-01-31", "2009-02-10", "2009-02-15"),
      term("03", "A", "2009-01-01", "2009-01-31", "2009-02-20", "2009-02-25"),
      term("03", "M", "2009-01-01", "2009-01-31", "2009-02-12", "2009-02-16"),
      term("", "", "2009-01-01", "2009-01-31", "2009-02-28", "2009-02-28"),
  };
  // The last authorisation gives the term code, the last matching term decides.
  EXPECT_EQ(getDeclareTerm(d, "SB001", "2009-01-01", "2009-01-31"), "2009-02-12");
  EXPECT_EQ(getPaymentTerm(d, "SB001", "2009-01-01", "2009-01-31"), "2009-02-16");
  // No term covers February, so the deadline is empty.
  EXPECT_EQ(getDeclareTerm(d, "SB001", "2009-02-01", "2009-02-28"), "");
  EXPECT_EQ(getDeclareTerm(d, "SB0031", "2009-01-01", "2009-01-31"), "") << "no term for 10";
  // A return without a tax type finds only terms with an empty tax type.
  EXPECT_EQ(getDeclareTerm(d, "SB009", "2009-01-01", "2009-01-31"), "2009-02-28");
  // The tax-type forms skip the step from return to tax type and give the same dates for 03.
  EXPECT_EQ(getDeclareTermOfTaxType(d, "03", "2009-01-01", "2009-01-31"), "2009-02-12");
  EXPECT_EQ(getPaymentTermOfTaxType(d, "03", "2009-01-01", "2009-01-31"), "2009-02-16");
  // The term code of 03 is M from the later authorisation; 04 has no authorisation and gives an
  // empty code.
  EXPECT_EQ(levyTermCodeOf(d, "03"), "M");
  EXPECT_EQ(levyTermCodeOf(d, "04"), "");
}

}  // namespace quill
