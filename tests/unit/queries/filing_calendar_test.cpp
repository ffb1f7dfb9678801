// The filing calendar: which periods a month lists for monthly, quarterly,
// half-yearly and yearly kinds, their deadlines, their states from the index,
// what is overdue or due soon, the tax types without a return kind, and
// levy terms that are no dates.
#include "queries/filing_calendar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "insurance/social_insurance.h"
#include "persontax/detail.h"
#include "returns/business_tax.h"
#include "returns/funds.h"
#include "returns/house_tax.h"
#include "returns/prepayment.h"
#include "returns/resource_tax.h"
#include "returns/stamp_tax.h"
#include "returns/surcharge.h"
#include "returns/town_land.h"
#include "returns/vehicle_tax.h"
#include "returns/withholding_summary.h"
#include "statements/statements.h"
#include "store/dictionaries.h"
#include "support/program_folder.h"
#include "support/sample_session.h"

namespace quill {
namespace {

Date d(const char* iso) { return *parseIsoDate(iso); }

// A taxpayer of every periodicity. Term codes: M monthly, Q quarterly with
// the yearly reconciliation of the enterprise income tax, H half-yearly,
// Y yearly. 09 (land appreciation tax) has no return kind in the client.
Dictionaries taxpayer() {
  Dictionaries dict;
  auto auth = [](const char* type, const char* term) {
    RLevyAuthDetail a;
    a.TaxTypeCode = type;
    a.CostomTermCode = term;
    return a;
  };
  dict.LevyAuthDetailList.records = {
      auth("03", "X"), auth("03", "M"),  // the last authorisation's term code counts
      auth("10", "M"), auth("70", "M"), auth("04", "Q"), auth("07", "M"), auth("11", "H"),
      auth("28", "Y"), auth("09", "M"),  auth("51", "M"), auth("52", "M")};
  auto type = [](const char* code, const char* name, const char* flag) {
    RTaxType t;
    t.TaxTypeCode = code;
    t.TaxTypeName = name;
    t.FundTaxFlag = flag;
    return t;
  };
  dict.TaxTypeList.records = {type("09", "土地增值税", "1"), type("51", "基本养老保险费", "4"),
                              type("52", "失业保险费", "4")};
  // Filing by the 15th and payment by the 20th of the month after the period;
  // the reconciliation by 31 May. 2026 and 2027 only.
  auto& terms = dict.LvyCustomTermList.records;
  auto term = [&](const std::string& type, const std::string& code, Date b, Date e, Date filing,
                  Date payment) {
    RLvyCustomTerm t;
    t.TaxTypeCode = type;
    t.LvyCustomTermCode = code;
    t.TaxTermStart = isoText(b);
    t.TaxTermEnd = isoText(e);
    t.LvyTermDate = isoText(filing);
    t.CustomTermDate = isoText(payment);
    terms.push_back(t);
  };
  const std::pair<const char*, const char*> types[] = {
      {"03", "M"}, {"10", "M"}, {"70", "M"}, {"04", "Q"}, {"07", "M"}, {"11", "H"},
      {"28", "Y"}, {"09", "M"}, {"51", "M"}, {"52", "M"}, {"03", "X"}};
  for (const auto& [t, code] : types) {
    const int months = std::string(code) == "Q" ? 3 : std::string(code) == "H" ? 6
                       : std::string(code) == "Y" ? 12 : 1;
    for (int year : {2026, 2027})
      for (int m = 1; m <= 12; m += months) {
        const Date b{year, m, 1};
        const Date e = lastDayOfMonth({year, m + months - 1, 1});
        const Date next = e.month == 12 ? Date{year + 1, 1, 1} : Date{year, e.month + 1, 1};
        // The other term code's deadlines are a week later: they must not show.
        const int shift = std::string(code) == "X" ? 7 : 0;
        term(t, code, b, e, {next.year, next.month, 15 + shift}, {next.year, next.month, 20});
      }
    if (std::string(code) == "Q")
      for (int year : {2026, 2027})
        term(t, code, {year, 1, 1}, {year, 12, 31}, {year + 1, 5, 31}, {year + 1, 5, 31});
  }
  return dict;
}

RSimpleInfo entry(const char* type, const char* begin, const char* end, TaxStatus s,
                  const char* occur = "") {
  RSimpleInfo e;
  e.MaterialId = std::string("ID-") + type + begin + s.code;
  e.MaterialTypeCode = type;
  e.FileName = std::string(type) + ".xml";
  e.TaxTermBegin = begin;
  e.TaxTermEnd = end;
  e.TaxStutasCode = s.code;
  e.TaxStutasName = s.name;
  e.OccurTime = occur;
  return e;
}

// A row as "code|name|period|filing|payment|state|days left"; "-" for no date.
std::string row(const Obligation& o) {
  auto date = [](const std::optional<Date>& x) { return x ? isoText(*x) : std::string("-"); };
  std::ostringstream s;
  s << (o.hasForm() ? o.typeCode : o.taxTypeCode) << '|' << o.name << '|' << periodText(o) << '|'
    << date(o.filingDeadline) << '|' << date(o.paymentDeadline) << '|' << o.state << '|'
    << daysLeftText(o);
  return s.str();
}

std::vector<std::string> rows(const std::vector<Obligation>& list) {
  std::vector<std::string> out;
  for (const Obligation& o : list) out.push_back(row(o));
  return out;
}

TEST(FilingCalendar, ListsThePeriodsWhoseFilingDeadlineFallsInTheMonth) {
  const Dictionaries dict = taxpayer();
  struct Case {
    const char* month;
    std::vector<std::string> expected;
  } cases[] = {
      // January: the monthly kinds for December, the quarter, the half year
      // and the year just ended; the annual statements are in season.
      {"2027-01-01",
       {"SB001|营业税纳税(解缴)申报表|2026年12月|2027-01-15|2027-01-20|未录入|3天",
        "SB003|城市维护建设税、教育费附加申报表|2026年12月|2027-01-15|2027-01-20|未录入|3天",
        "SB005|企业所得税纳税预缴申报表|2026年4季度|2027-01-15|2027-01-20|未录入|3天",
        "SB007|个人所得税扣缴义务人报告表（汇总）|2026年12月|2027-01-15|2027-01-20|未录入|3天",
        "SB009|房产税纳税申报表|2026年下半年|2027-01-15|2027-01-20|未录入|3天",
        "SB027|车船使用牌照税纳税申报表|2026年|2027-01-15|2027-01-20|未录入|3天",
        "GS001|个人所得税代扣代缴明细申报表|2026年12月|2027-01-15|2027-01-20|未录入|3天",
        "SHB01|岚泽省社会保险费缴费申报表|2026年12月|2027-01-15|2027-01-20|未录入|3天",
        "09|土地增值税|2026年12月|2027-01-15|2027-01-20|无对应申报表|",
        "CW001|资产负债表|2026年12月|-|-|未录入|", "CW002|利润及利润分配表|2026年12月|-|-|未录入|",
        "CW003|现金流量表|2026年|-|-|未录入|"}},
      // February: only what is due monthly.
      {"2027-02-28",
       {"SB001|营业税纳税(解缴)申报表|2027年01月|2027-02-15|2027-02-20|未录入|34天",
        "SB003|城市维护建设税、教育费附加申报表|2027年01月|2027-02-15|2027-02-20|未录入|34天",
        "SB007|个人所得税扣缴义务人报告表（汇总）|2027年01月|2027-02-15|2027-02-20|未录入|34天",
        "GS001|个人所得税代扣代缴明细申报表|2027年01月|2027-02-15|2027-02-20|未录入|34天",
        "SHB01|岚泽省社会保险费缴费申报表|2027年01月|2027-02-15|2027-02-20|未录入|34天",
        "09|土地增值税|2027年01月|2027-02-15|2027-02-20|无对应申报表|",
        "CW001|资产负债表|2027年01月|-|-|未录入|", "CW002|利润及利润分配表|2027年01月|-|-|未录入|",
        "CW003|现金流量表|2026年|-|-|未录入|"}},
      // May: the annual income tax return takes the whole-year period, due last.
      {"2027-05-10",
       {"SB001|营业税纳税(解缴)申报表|2027年04月|2027-05-15|2027-05-20|未录入|123天",
        "SB003|城市维护建设税、教育费附加申报表|2027年04月|2027-05-15|2027-05-20|未录入|123天",
        "SB007|个人所得税扣缴义务人报告表（汇总）|2027年04月|2027-05-15|2027-05-20|未录入|123天",
        "GS001|个人所得税代扣代缴明细申报表|2027年04月|2027-05-15|2027-05-20|未录入|123天",
        "SHB01|岚泽省社会保险费缴费申报表|2027年04月|2027-05-15|2027-05-20|未录入|123天",
        "09|土地增值税|2027年04月|2027-05-15|2027-05-20|无对应申报表|",
        "SB016|企业所得税年度纳税申报表|2026年|2027-05-31|2027-05-31|未录入|139天",
        "CW001|资产负债表|2027年04月|-|-|未录入|", "CW002|利润及利润分配表|2027年04月|-|-|未录入|",
        "CW003|现金流量表|2026年|-|-|未录入|"}},
      // July: the first half year and the second quarter; no annual statement.
      {"2027-07-01",
       {"SB001|营业税纳税(解缴)申报表|2027年06月|2027-07-15|2027-07-20|未录入|184天",
        "SB003|城市维护建设税、教育费附加申报表|2027年06月|2027-07-15|2027-07-20|未录入|184天",
        "SB005|企业所得税纳税预缴申报表|2027年2季度|2027-07-15|2027-07-20|未录入|184天",
        "SB007|个人所得税扣缴义务人报告表（汇总）|2027年06月|2027-07-15|2027-07-20|未录入|184天",
        "SB009|房产税纳税申报表|2027年上半年|2027-07-15|2027-07-20|未录入|184天",
        "GS001|个人所得税代扣代缴明细申报表|2027年06月|2027-07-15|2027-07-20|未录入|184天",
        "SHB01|岚泽省社会保险费缴费申报表|2027年06月|2027-07-15|2027-07-20|未录入|184天",
        "09|土地增值税|2027年06月|2027-07-15|2027-07-20|无对应申报表|",
        "CW001|资产负债表|2027年06月|-|-|未录入|",
        "CW002|利润及利润分配表|2027年06月|-|-|未录入|"}},
      // March 2028: the levy terms end in January 2028 (the enterprise
      // income tax's in May, with nothing due in March). The other kinds are
      // listed with the period their forms propose and no deadline.
      {"2028-03-20",
       {"SB001|营业税纳税(解缴)申报表|2028年02月|-|-|未录入|",
        "SB003|城市维护建设税、教育费附加申报表|2028年02月|-|-|未录入|",
        "SB007|个人所得税扣缴义务人报告表（汇总）|2028年02月|-|-|未录入|",
        "SB009|房产税纳税申报表|2028年上半年|-|-|未录入|",
        "SB027|车船使用牌照税纳税申报表|2028年上半年|-|-|未录入|",
        "CW001|资产负债表|2028年02月|-|-|未录入|", "CW002|利润及利润分配表|2028年02月|-|-|未录入|",
        "CW003|现金流量表|2027年|-|-|未录入|",
        "GS001|个人所得税代扣代缴明细申报表|2028年02月|-|-|未录入|",
        "SHB01|岚泽省社会保险费缴费申报表|2028年02月|-|-|未录入|", "09|土地增值税||-|-|无对应申报表|"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rows(monthObligations(dict, InfoList{}, d(c.month), d("2027-01-12"))), c.expected)
        << c.month;
}

TEST(FilingCalendar, StatesComeFromTheIndexEntryOfTheSamePeriod) {
  const Dictionaries dict = taxpayer();
  const InfoList index = {
      entry("SB001", "2026-12-01", "2026-12-31", kStatusPendingLevy, "2027-01-05"),
      entry("SB005", "2026-10-01", "2026-12-31", kStatusEntered),
      // Entered again after an upload: the period counts as filed.
      entry("SB009", "2026-07-01", "2026-12-31", kStatusUploaded, "2027-01-06"),
      entry("SB009", "2026-07-01", "2026-12-31", kStatusEntered),
      // Another period, another kind with the period: neither counts.
      entry("SB007", "2026-11-01", "2026-11-30", kStatusBooked, "2026-12-03"),
      entry("SB004", "2026-12-01", "2026-12-31", kStatusBooked, "2027-01-03"),
      entry("CW001", "2026-12-01", "2026-12-31", kStatusChangedAfterUpload, "2027-01-04"),
      entry("CW002", "2026-12-01", "2026-12-31", kStatusEnteredNotUploaded),
      entry("GS001", "2026-12-01", "2026-12-31", kStatusNilReturn, "2027-01-07"),
      // A damaged entry is no period of anything.
      entry("SHB01", "2026-12-xx", "2026-12-31", kStatusUploaded, "2027-01-07"),
  };
  const auto list = monthObligations(dict, index, d("2027-01-01"), d("2027-01-12"));
  std::map<std::string, std::string> states;
  std::map<std::string, std::string> ids;
  for (const Obligation& o : list) {
    states[o.typeCode.empty() ? o.taxTypeCode : o.typeCode] = o.state + "|" + daysLeftText(o);
    if (o.material) ids[o.typeCode] = o.material->MaterialId;
  }
  const std::map<std::string, std::string> expected = {
      {"SB001", "待征|"},          {"SB003", "未录入|3天"},        {"SB005", "已录入|3天"},
      {"SB007", "未录入|3天"},     {"SB009", "已上传|"},           {"SB027", "未录入|3天"},
      {"GS001", "零申报|"},        {"SHB01", "未录入|3天"},        {"09", "无对应申报表|"},
      {"CW001", "上传过已修改|"},  {"CW002", "已录入|"},           {"CW003", "未录入|"}};
  EXPECT_EQ(states, expected);
  EXPECT_EQ(ids["SB009"], "ID-SB0092026-07-012") << "the uploaded one opens";
  const MonthSummary s = summarize(list);
  EXPECT_EQ(s.due, 11);
  EXPECT_EQ(s.filed, 4);
  EXPECT_EQ(s.dueSoon, 5);
  EXPECT_EQ(s.overdue, 0);
  EXPECT_EQ(summaryText(d("2027-01-01"), s),
            "2027年01月应申报 11 项：已上传 4 项，未完成 7 项（5天内到期 5 项）。"
            "另有 1 个税种无对应申报表。");
}

// Due within five days is marked, a deadline passed without an upload is
// overdue; an uploaded one never is.
TEST(FilingCalendar, MarksWhatIsDueSoonAndWhatIsOverdue) {
  const Dictionaries dict = taxpayer();
  const InfoList index = {entry("SB001", "2026-12-01", "2026-12-31", kStatusUploaded, "2027-01-20"),
                          entry("SB005", "2026-10-01", "2026-12-31", kStatusEntered)};
  struct Case {
    const char* today;
    Urgency urgency;
    const char* daysLeft;
  } cases[] = {
      {"2026-12-20", Urgency::None, "26天"},   {"2027-01-09", Urgency::None, "6天"},
      {"2027-01-10", Urgency::DueSoon, "5天"}, {"2027-01-15", Urgency::DueSoon, "今日截止"},
      {"2027-01-16", Urgency::Overdue, "逾期1天"}, {"2027-03-01", Urgency::Overdue, "逾期45天"},
  };
  for (const Case& c : cases) {
    for (const Obligation& o : monthObligations(dict, index, d("2027-01-01"), d(c.today))) {
      if (o.typeCode == "SB001") {
        EXPECT_EQ(o.urgency, Urgency::None) << c.today << ": uploaded";
        EXPECT_EQ(daysLeftText(o), "") << c.today;
      } else if (o.typeCode == "SB005" || o.typeCode == "SB003") {  // entered / not entered
        EXPECT_EQ(o.urgency, c.urgency) << c.today << " " << o.typeCode;
        EXPECT_EQ(daysLeftText(o), c.daysLeft) << c.today << " " << o.typeCode;
      } else if (!o.filingDeadline || !o.hasForm()) {
        EXPECT_EQ(o.urgency, Urgency::None) << c.today << " " << o.name;
      }
    }
  }
}

// Dates in the levy terms that are not dates are skipped; a term ending
// before it begins too. Dates with a time of day are read. Nothing throws.
TEST(FilingCalendar, SkipsLevyTermsThatAreNoDates) {
  Dictionaries dict;
  RLevyAuthDetail a;
  a.TaxTypeCode = "03";
  a.CostomTermCode = "M";
  dict.LevyAuthDetailList.records = {a};
  auto term = [](const char* b, const char* e, const char* filing) {
    RLvyCustomTerm t;
    t.TaxTypeCode = "03";
    t.LvyCustomTermCode = "M";
    t.TaxTermStart = b;
    t.TaxTermEnd = e;
    t.LvyTermDate = filing;
    t.CustomTermDate = "soon";
    return t;
  };
  dict.LvyCustomTermList.records = {
      term("2026-11-01", "2026-11-30", "2026-12-45"), term("2026-11-01", "xx", "2026-12-15"),
      term("2026-12-01", "2026-11-30", "2026-12-15"), term("", "", ""),
      term("2026-10-01 00:00:00", "2026-10-31 00:00:00", "2026-12-10 00:00:00"),
      term("2026-09-01", "2026-09-30", "2026-12-11junk")};
  std::vector<std::string> got;
  EXPECT_NO_THROW(got = rows(monthObligations(dict, InfoList{}, d("2026-12-01"), d("2026-12-01"))));
  EXPECT_EQ(got, (std::vector<std::string>{
                     "SB001|营业税纳税(解缴)申报表|2026年10月|2026-12-10|-|未录入|9天",
                     "CW001|资产负债表|2026年11月|-|-|未录入|",
                     "CW002|利润及利润分配表|2026年11月|-|-|未录入|"}));
}

// With the sample taxpayer's dictionaries: every authorised tax type's
// return of December 2026, with the deadlines a saved return gets.
TEST(FilingCalendar, SampleTaxpayerInDecember) {
  testing::ProgramFolder folder;
  const Session session = testing::sampleTaxpayer();
  const Dictionaries& dict = session.dictionaries;
  const auto list = monthObligations(dict, testing::kSampleUser, d("2026-12-01"), d("2026-12-11"));
  std::vector<std::string> codes;
  for (const Obligation& o : list) {
    codes.push_back(o.typeCode);
    if (!o.filingDeadline) continue;
    const std::string b = isoText(o.period->begin), e = isoText(o.period->end);
    const std::string lookup = o.typeCode == "SB003"   ? "SB0031"
                               : o.typeCode == "SB008" ? "SB0081"
                               : o.typeCode == "GS001" ? "SB007"
                                                       : o.typeCode;
    if (o.typeCode != "SHB01") {
      EXPECT_EQ(isoText(*o.filingDeadline), getDeclareTerm(dict, lookup, b, e)) << o.typeCode;
      EXPECT_EQ(isoText(*o.paymentDeadline), getPaymentTerm(dict, lookup, b, e)) << o.typeCode;
    }
    EXPECT_EQ(periodText(o), "2026年11月") << o.typeCode;
    EXPECT_EQ(o.state, "未录入");
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"SB001", "SB003", "SB004", "SB007", "SB008", "GS001",
                                             "SHB01", "CW001", "CW002"}));
}

// The period the calendar proposes for a new material is the one the kind's
// form proposes, so a form opened for it and one opened from a list agree.
TEST(FilingCalendar, ProposesThePeriodsTheFormsPropose) {
  const Date today{2027, 1, 12};
  std::map<std::string, Period> forms;
  for (const ReturnDefinition* def :
       {&businessTaxDefinition(), &resourceTaxDefinition(), &surchargeDefinition(),
        &stampTaxDefinition(), &prepaymentDefinition(), &withholdingSummaryDefinition(),
        &fundsDefinition(), &houseTaxDefinition(), &townLandDefinition(),
        &cityHouseTaxDefinition(), &vehicleLicenceDefinition()})
    forms[def->typeCode] = defaultPeriod(def->header, today);
  forms["SB016"] = previousYear(today);  // the annual return's own
  for (const StatementDefinition* def : statementDefinitions()) forms[def->typeCode] = def->period(today);
  forms["GS001"] = persontax::newHeader(Dictionaries{}, today).period;
  forms["SHB01"] = socialPeriod(today);
  std::vector<std::string> listed;
  for (const std::string& code : calendarTypeCodes()) {
    listed.push_back(code);
    ASSERT_TRUE(forms.count(code)) << code;
    EXPECT_EQ(proposedPeriod(code, today), forms[code]) << code;
  }
  EXPECT_EQ(listed.size(), forms.size());
  EXPECT_FALSE(proposedPeriod("SB014", today));
}

}  // namespace
}  // namespace quill
