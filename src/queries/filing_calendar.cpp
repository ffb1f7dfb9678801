#include "queries/filing_calendar.h"

#include <algorithm>
#include <map>
#include <set>

#include "store/dictionaries.h"

namespace quill {

namespace {

// The period a kind's form proposes for a new material.
enum class Proposal { PreviousMonth, CurrentHalfYear, PreviousYear };

// Which of the levy terms' periods of its tax types a kind covers.
enum class Span { Any, WholeYear, PartOfYear };

struct CalendarKind {
  const char* code;
  Proposal proposal;
  Span span = Span::Any;
  // The tax types whose levy terms give its periods; nullptr: those the type
  // table gives the code and its sub-codes ("SB0031", "SB0032" for SB003).
  std::vector<std::string> (*taxTypes)(const Dictionaries&) = nullptr;
  const char* name = nullptr;  // nullptr: the new-return chooser's name
  // Months (1..12) in which a kind without levy terms is listed; 0: every month.
  int lastMonthListed = 0;
  bool withoutTaxType = false;  // the statements: no levy terms at all
};

std::vector<std::string> enterpriseIncomeTax(const Dictionaries&) { return {"04"}; }
std::vector<std::string> personalIncomeTax(const Dictionaries&) { return {"07"}; }
std::vector<std::string> socialFeeTypes(const Dictionaries& d) {
  std::vector<std::string> out;
  for (const RTaxType* t : listSocialFeeTypes(d)) out.push_back(t->TaxTypeCode);
  return out;
}

// The returns in the new-return chooser's order, then the statements, the
// personal income tax detail list (it goes with the withholding summary) and
// the social insurance return (one return for every fee type).
const std::vector<CalendarKind>& calendarKinds() {
  static const std::vector<CalendarKind> kinds = [] {
    std::vector<CalendarKind> out;
    for (int number : chooserTypeNumbers()) {
      const std::string code = materialTypeCode(number);
      CalendarKind k{findMaterialType(code)->code, Proposal::PreviousMonth};
      if (code == "SB009" || code == "SB011" || code == "SB013" || code == "SB027")
        k.proposal = Proposal::CurrentHalfYear;  // the half-yearly header
      if (code == "SB005") k.span = Span::PartOfYear;
      if (code == "SB016") {
        // The type table gives the annual return no tax type; it files the
        // enterprise income tax's whole-year periods, and its own season.
        k.proposal = Proposal::PreviousYear;
        k.span = Span::WholeYear;
        k.taxTypes = enterpriseIncomeTax;
        k.lastMonthListed = 5;
      }
      out.push_back(k);
    }
    out.push_back({"CW001", Proposal::PreviousMonth, Span::Any, nullptr, "资产负债表", 0, true});
    out.push_back(
        {"CW002", Proposal::PreviousMonth, Span::Any, nullptr, "利润及利润分配表", 0, true});
    // The annual statements go with the annual income tax reconciliation, which
    // closes at the end of May.
    out.push_back({"CW003", Proposal::PreviousYear, Span::Any, nullptr, "现金流量表", 5, true});
    out.push_back({"GS001", Proposal::PreviousMonth, Span::Any, personalIncomeTax,
                   "个人所得税代扣代缴明细申报表"});
    out.push_back({"SHB01", Proposal::PreviousMonth, Span::Any, socialFeeTypes});
    return out;
  }();
  return kinds;
}

const CalendarKind* findKind(const std::string& code) {
  for (const CalendarKind& k : calendarKinds())
    if (code == k.code) return &k;
  return nullptr;
}

Period proposed(Proposal p, const Date& day) {
  switch (p) {
    case Proposal::CurrentHalfYear:
      return currentHalfYear(day);
    case Proposal::PreviousYear:
      return previousYear(day);
    case Proposal::PreviousMonth:
      break;
  }
  return previousMonth(day);
}

std::vector<std::string> taxTypesOf(const CalendarKind& k, const Dictionaries& d) {
  if (k.withoutTaxType) return {};
  if (k.taxTypes) return k.taxTypes(d);
  std::vector<std::string> out;
  const std::string code = k.code;
  for (const std::string& c : {code, code + "1", code + "2", code + "3", code + "4", code + "5",
                               code + "6", code + "7", code + "8", code + "9"}) {
    const std::string t = taxTypeOf(c);
    if (!t.empty() && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  }
  return out;
}

// A dictionary date: "yyyy-mm-dd", also with a time of day after it.
std::optional<Date> dictionaryDate(const std::string& text) {
  if (text.size() > 10 && text[10] != ' ' && text[10] != 'T') return std::nullopt;
  return parseIsoDate(text.substr(0, std::min<size_t>(text.size(), 10)));
}

bool wholeYear(const Period& p) {
  return p.begin == Date{p.begin.year, 1, 1} && p.end == Date{p.begin.year, 12, 31};
}

bool covers(Span span, const Period& p) {
  switch (span) {
    case Span::WholeYear:
      return wholeYear(p);
    case Span::PartOfYear:
      return !wholeYear(p);
    case Span::Any:
      break;
  }
  return true;
}

bool sameMonth(const Date& a, const Date& b) { return a.year == b.year && a.month == b.month; }

// The earlier of two optional dates, a known one before an unknown one.
void keepEarlier(std::optional<Date>& kept, const std::optional<Date>& other) {
  if (other && (!kept || *other < *kept)) kept = other;
}

struct Due {
  std::optional<Date> filing;
  std::optional<Date> payment;
};

// The periods of one tax type whose filing deadline falls in the month, with
// their deadlines as the saved returns look them up; false when the levy
// terms of the tax type end before the month (or there are none).
bool termPeriods(const Dictionaries& d, const std::string& taxType, Span span, const Date& month,
                 std::map<std::pair<Date, Date>, Due>& periods) {
  const std::string termCode = levyTermCodeOf(d, taxType);
  const Date first = firstDayOfMonth(month);
  bool reached = false;
  std::set<std::pair<std::string, std::string>> inMonth;  // the period texts, as stored
  for (const RLvyCustomTerm& t : d.LvyCustomTermList.records) {
    if (t.TaxTypeCode != taxType || t.LvyCustomTermCode != termCode) continue;
    const auto begin = dictionaryDate(t.TaxTermStart);
    const auto end = dictionaryDate(t.TaxTermEnd);
    const auto due = dictionaryDate(t.LvyTermDate);
    if (!begin || !end || !due || *end < *begin) continue;
    if (*due >= first) reached = true;
    if (sameMonth(*due, month) && covers(span, {*begin, *end}))
      inMonth.insert({t.TaxTermStart, t.TaxTermEnd});
  }
  for (const auto& [b, e] : inMonth) {
    // The last matching term decides, as for the deadlines written into a return.
    const auto filing = dictionaryDate(getDeclareTermOfTaxType(d, taxType, b, e));
    if (!filing || !sameMonth(*filing, month)) continue;
    Due& due = periods[{*dictionaryDate(b), *dictionaryDate(e)}];
    keepEarlier(due.filing, filing);
    keepEarlier(due.payment, dictionaryDate(getPaymentTermOfTaxType(d, taxType, b, e)));
  }
  return reached;
}

std::set<std::string> authorisedTaxTypes(const Dictionaries& d) {
  std::set<std::string> out;
  for (const RLevyAuthDetail& a : d.LevyAuthDetailList.records)
    if (!a.TaxTypeCode.empty()) out.insert(a.TaxTypeCode);
  return out;
}

// The state names by code; "1" reads "已录入" whatever the kind stored.
std::string stateName(const RSimpleInfo& e) {
  for (const TaxStatus& s : {kStatusEntered, kStatusUploaded, kStatusChangedAfterUpload,
                             kStatusPendingLevy, kStatusPendingRemittance, kStatusInTransit,
                             kStatusBooked, kStatusNilReturn})
    if (e.TaxStutasCode == s.code) return s.name;
  return e.TaxStutasName.empty() ? e.TaxStutasCode : e.TaxStutasName;
}

bool isEntered(const std::string& code) { return code == kStatusEntered.code; }
bool isFiled(const std::string& code) {
  return !code.empty() && code != kStatusEntered.code && code != kStatusNotEntered.code;
}

// The material the index holds for a kind and period: one uploaded wins over
// one only entered (the period is filed), the latest upload among several,
// otherwise the last entered in index order.
std::optional<RSimpleInfo> storedFor(const InfoList& index, const std::string& typeCode,
                                     const Period& period) {
  const RSimpleInfo* best = nullptr;
  for (const RSimpleInfo& e : index) {
    if (e.MaterialTypeCode != typeCode) continue;
    const auto begin = dictionaryDate(e.TaxTermBegin);
    const auto end = dictionaryDate(e.TaxTermEnd);
    if (!begin || !end || *begin != period.begin || *end != period.end) continue;
    if (!best) {
      best = &e;
      continue;
    }
    const bool filed = isFiled(e.TaxStutasCode), bestFiled = isFiled(best->TaxStutasCode);
    if (filed != bestFiled) {
      if (filed) best = &e;
    } else if (!filed || e.OccurTime >= best->OccurTime) {
      best = &e;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

std::string kindName(const CalendarKind& k) {
  if (k.name) return k.name;
  const MaterialTypeInfo* t = findMaterialType(k.code);
  return t ? t->chooserName : k.code;
}

void settle(Obligation& o, const InfoList& index, const Date& today) {
  if (!o.hasForm()) {
    o.state = kNoReturnKind;
    return;
  }
  if (o.period) o.material = storedFor(index, o.typeCode, *o.period);
  o.state = o.material ? stateName(*o.material) : kStatusNotEntered.name;
  if (o.filed() || !o.filingDeadline) return;
  o.daysLeft = daysBetween(today, *o.filingDeadline);
  if (*o.daysLeft < 0)
    o.urgency = Urgency::Overdue;
  else if (*o.daysLeft <= kDueSoonDays)
    o.urgency = Urgency::DueSoon;
}

}  // namespace

bool Obligation::entered() const { return material && isEntered(material->TaxStutasCode); }
bool Obligation::filed() const { return material && isFiled(material->TaxStutasCode); }

std::vector<Obligation> monthObligations(const Dictionaries& d, const InfoList& index,
                                         const Date& month, const Date& today) {
  const Date first = firstDayOfMonth(month);
  const std::set<std::string> authorised = authorisedTaxTypes(d);
  std::set<std::string> carried;
  struct Ordered {
    Obligation o;
    size_t order;
  };
  std::vector<Ordered> rows;
  size_t order = 0;
  for (const CalendarKind& k : calendarKinds()) {
    ++order;
    std::map<std::pair<Date, Date>, Due> periods;
    bool listed = k.withoutTaxType, fallBack = k.withoutTaxType;
    for (const std::string& t : taxTypesOf(k, d)) {
      carried.insert(t);
      if (!authorised.count(t)) continue;
      listed = true;
      if (!termPeriods(d, t, k.span, month, periods)) fallBack = true;
    }
    if (!listed) continue;
    if (fallBack && (k.lastMonthListed == 0 || first.month <= k.lastMonthListed)) {
      const Period p = proposed(k.proposal, first);
      periods.try_emplace(std::make_pair(p.begin, p.end));
    }
    for (const auto& [key, due] : periods) {
      Obligation o;
      o.typeCode = k.code;
      o.dataClass = findMaterialType(k.code)->dataClass;
      o.name = kindName(k);
      o.period = Period{key.first, key.second};
      o.filingDeadline = due.filing;
      o.paymentDeadline = due.payment;
      rows.push_back({std::move(o), order});
    }
  }
  // The tax types no kind carries, in the order the authorisations name them.
  std::set<std::string> named;
  for (const RLevyAuthDetail& a : d.LevyAuthDetailList.records) {
    const std::string& t = a.TaxTypeCode;
    if (t.empty() || carried.count(t) || !named.insert(t).second) continue;
    ++order;
    std::map<std::pair<Date, Date>, Due> periods;
    const bool reached = termPeriods(d, t, Span::Any, month, periods);
    std::string name = taxTypeName(d, t);
    if (name.empty()) name = "税种 " + t;
    auto add = [&](std::optional<Period> period, const Due& due) {
      Obligation o;
      o.taxTypeCode = t;
      o.name = name;
      o.period = period;
      o.filingDeadline = due.filing;
      o.paymentDeadline = due.payment;
      rows.push_back({std::move(o), order});
    };
    for (const auto& [key, due] : periods) add(Period{key.first, key.second}, due);
    if (!reached) add(std::nullopt, {});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Ordered& a, const Ordered& b) {
    const auto& fa = a.o.filingDeadline;
    const auto& fb = b.o.filingDeadline;
    if (fa.has_value() != fb.has_value()) return fa.has_value();
    if (fa && *fa != *fb) return *fa < *fb;
    return a.order < b.order;
  });
  std::vector<Obligation> out;
  out.reserve(rows.size());
  for (Ordered& r : rows) {
    settle(r.o, index, today);
    out.push_back(std::move(r.o));
  }
  return out;
}

std::vector<Obligation> monthObligations(const Dictionaries& d, const std::string& userId,
                                         const Date& month, const Date& today) {
  return monthObligations(d, searchIndex(userId, "", "", "", "", ""), month, today);
}

std::string periodText(const Obligation& o) {
  if (!o.period) return {};
  const std::string label = periodLabel(o.period->begin, o.period->end);
  if (!label.empty()) return label;
  return isoText(o.period->begin) + " 至 " + isoText(o.period->end);
}

std::string daysLeftText(const Obligation& o) {
  if (!o.daysLeft) return {};
  const int days = *o.daysLeft;
  if (days < 0) return "逾期" + std::to_string(-days) + "天";
  if (days == 0) return "今日截止";
  return std::to_string(days) + "天";
}

MonthSummary summarize(const std::vector<Obligation>& rows) {
  MonthSummary s;
  for (const Obligation& o : rows) {
    if (!o.hasForm()) {
      ++s.withoutForm;
      continue;
    }
    ++s.due;
    if (o.filed()) ++s.filed;
    if (o.urgency == Urgency::Overdue) ++s.overdue;
    if (o.urgency == Urgency::DueSoon) ++s.dueSoon;
  }
  return s;
}

std::string summaryText(const Date& month, const MonthSummary& s) {
  const std::string iso = isoText(month);
  std::string text = iso.substr(0, 4) + "年" + iso.substr(5, 2) + "月";
  if (s.due == 0 && s.withoutForm == 0) return text + "没有应申报的资料。";
  text += "应申报 " + std::to_string(s.due) + " 项：已上传 " + std::to_string(s.filed) +
          " 项，未完成 " + std::to_string(s.due - s.filed) + " 项";
  if (s.overdue || s.dueSoon) {
    text += "（";
    if (s.overdue) text += "逾期 " + std::to_string(s.overdue) + " 项";
    if (s.overdue && s.dueSoon) text += "，";
    if (s.dueSoon) text += std::to_string(kDueSoonDays) + "天内到期 " + std::to_string(s.dueSoon) + " 项";
    text += "）";
  }
  text += "。";
  if (s.withoutForm)
    text += "另有 " + std::to_string(s.withoutForm) + " 个税种" + kNoReturnKind + "。";
  return text;
}

std::optional<Period> proposedPeriod(const std::string& typeCode, const Date& day) {
  const CalendarKind* k = findKind(typeCode);
  if (!k) return std::nullopt;
  return proposed(k->proposal, day);
}

std::vector<std::string> calendarTypeCodes() {
  std::vector<std::string> out;
  for (const CalendarKind& k : calendarKinds()) out.push_back(k.code);
  return out;
}

}  // namespace quill
