#pragma once
// The filing calendar apart from its window: everything the taxpayer must
// file in a month, each with the period it covers, its filing and payment
// deadlines from the levy terms, and its state from the document index.
//
// A month's obligations are the periods whose filing deadline falls in that
// month: for each tax type the levy authorisations name, the levy terms of
// its term code (ZD_LvyCustomTerm) give the periods and their deadlines, so
// monthly, quarterly, half-yearly and yearly kinds need no rule of their own.
// The return kind of a period is the one whose tax type it is (the annual
// income tax return takes the enterprise income tax's whole-year periods,
// the prepayment return its shorter ones). Where the levy terms of a tax type
// end before the month (not yet synchronised for a new year), the kind is
// listed with the period its form proposes and no deadline. The statements
// carry no tax type: the balance sheet and the income statement are listed
// every month for the month before, the cash-flow statement from January to
// May for the year before, all without deadline.
#include <optional>
#include <string>
#include <vector>

#include "base/dates.h"
#include "base/dictionary_lists.h"
#include "store/doc_index.h"
#include "store/material_types.h"

namespace quill {

// A row due within this many days is marked.
inline constexpr int kDueSoonDays = 5;
// The state of a tax type that no return kind carries.
inline constexpr const char* kNoReturnKind = "无对应申报表";

enum class Urgency { None, DueSoon, Overdue };

struct Obligation {
  std::string typeCode;     // material type; empty for a tax type no return kind carries
  std::string dataClass;    // of the material type
  std::string taxTypeCode;  // the tax type no return kind carries
  std::string name;         // the kind's name, or the tax type's name
  std::optional<Period> period;          // none: a tax type without kind the terms do not reach
  std::optional<Date> filingDeadline;    // LvyTermDate
  std::optional<Date> paymentDeadline;   // CustomTermDate
  std::string state;        // "未录入", "已录入", "已上传", "待征", ..., kNoReturnKind
  std::optional<RSimpleInfo> material;  // what the index holds for the kind and period
  std::optional<int> daysLeft;  // to the filing deadline, while not uploaded
  Urgency urgency = Urgency::None;

  bool hasForm() const { return !typeCode.empty(); }
  // Entered locally and not yet uploaded: opens for editing.
  bool entered() const;
  // Uploaded at least once (the server's states and "上传过已修改" included).
  bool filed() const;
};

// The obligations of the calendar month of `month` (any day of it), given
// the user's whole index: ordered by filing deadline (none last), then by
// kind as the new-return chooser orders them, the statements, the detail
// list and the social insurance return after the returns, the tax types
// without kind last. A levy term whose dates are not dates is skipped.
std::vector<Obligation> monthObligations(const Dictionaries& d, const InfoList& index,
                                         const Date& month, const Date& today);
// The same with the index read from the user folder; throws quill::Error
// when it cannot be read.
std::vector<Obligation> monthObligations(const Dictionaries& d, const std::string& userId,
                                         const Date& month, const Date& today);

// The period as shown: its label ("2026年11月", "2026年4季度", "2026年"),
// "yyyy-mm-dd 至 yyyy-mm-dd" for a period without one, "" for none.
std::string periodText(const Obligation& o);
// Days left as shown: "4天", "今日截止", "逾期3天"; "" when nothing is left to do.
std::string daysLeftText(const Obligation& o);

// What a month holds, for the line above the table.
struct MonthSummary {
  int due = 0;      // rows with a form
  int filed = 0;
  int overdue = 0;
  int dueSoon = 0;
  int withoutForm = 0;
};
MonthSummary summarize(const std::vector<Obligation>& rows);
// "2026年12月应申报 12 项：已上传 3 项，未完成 9 项（逾期 1 项，5天内到期 2 项）…"
std::string summaryText(const Date& month, const MonthSummary& s);

// The period a kind's form proposes for a new material as of `day` (the
// previous month, the current half year or the previous year); nullopt for
// a code the calendar does not list.
std::optional<Period> proposedPeriod(const std::string& typeCode, const Date& day);
// The material types the calendar lists, in its order.
std::vector<std::string> calendarTypeCodes();

}  // namespace quill
