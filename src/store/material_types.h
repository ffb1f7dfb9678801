#pragma once
// Material type codes, their numbers, the tax types of the returns, default
// periods, period labels, and the filing and payment deadlines of a period.
#include <string>
#include <vector>

#include "base/dates.h"

namespace quill {

struct Dictionaries;

// Everything the client knows of a material type. Every list that needs one
// of these facts (the chooser, the lists that reopen or view, the index's
// initial types, the names) derives from the one table of materialTypes().
struct MaterialTypeInfo {
  const char* code;
  int number;
  const char* dataClass;
  const char* indexName = "";    // name in the document index; empty where the index has none
  const char* chooserName = "";  // name in the new-return chooser and the history search
  const char* caption = "";      // caption and title of its form
  bool offered = false;          // offered by the new-return chooser
  bool reopens = false;          // an entered one reopens for editing from the entered list
  bool views = false;            // a declared one opens read-only from the declared list
};

// Every material type, in number order.
const std::vector<MaterialTypeInfo>& materialTypes();
// The entry of a code or number; nullptr when unknown.
const MaterialTypeInfo* findMaterialType(const std::string& code);

// Code to number and back; an unknown code gives 0, 0 or an unknown number "".
int materialTypeNumber(const std::string& code);
std::string materialTypeCode(int number);

// Numbers offered by the new-return chooser, in order.
const std::vector<int>& chooserTypeNumbers();
// The types the document index of a new user lists, by data class.
std::vector<const MaterialTypeInfo*> indexedMaterialTypes();
// Numbers offered by the history search after its first entry (0, all types).
const std::vector<int>& historySearchTypeNumbers();
inline constexpr const char* kAllTypesEntry = "------------------------------------------------";

// The two-digit tax type of a return code or sub-code ("" when it has none),
// and the fixed article item of the sub-codes that have one.
std::string taxTypeOf(const std::string& code);
std::string fixedArticleItemOf(const std::string& code);

// A tax period: first and last day.
struct Period {
  Date begin;
  Date end;
  friend bool operator==(const Period&, const Period&) = default;
};

Period currentMonth(const Date& today);
Period previousMonth(const Date& today);
Period currentHalfYear(const Date& today);
Period previousYear(const Date& today);

// "yyyy年", "yyyy年N季度", "yyyy年上半年", "yyyy年下半年", "yyyy年mm月" or "".
std::string periodLabel(const Date& begin, const Date& end);
// The same for "yyyy-mm-dd" texts; throws quill::Error for a text that is no date.
std::string periodLabel(const std::string& begin, const std::string& end);

// Filing deadline (LvyTermDate) and payment deadline (CustomTermDate) of a
// return's period from the user's levy authorisations and the levy terms;
// empty when none is found. Dates are compared as "yyyy-mm-dd" texts.
std::string getDeclareTerm(const Dictionaries& d, const std::string& returnCode,
                           const std::string& begin, const std::string& end);
std::string getPaymentTerm(const Dictionaries& d, const std::string& returnCode,
                           const std::string& begin, const std::string& end);
// The same for a tax type given directly.
std::string getDeclareTermOfTaxType(const Dictionaries& d, const std::string& taxType,
                                    const std::string& begin, const std::string& end);
std::string getPaymentTermOfTaxType(const Dictionaries& d, const std::string& taxType,
                                    const std::string& begin, const std::string& end);
// The levy term code (CostomTermCode) the user's levy authorisations give a
// tax type, the one the deadlines above are looked up with: the last
// authorisation of the tax type decides; "" when none names it.
std::string levyTermCodeOf(const Dictionaries& d, const std::string& taxType);

}  // namespace quill
