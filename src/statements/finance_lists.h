#pragma once
// The statement lists' logic: the three slots of this month (found in the
// document index or new placeholders), their rows, and what an upload sends.
#include <array>
#include <string>
#include <vector>

#include "base/dates.h"
#include "store/doc_index.h"

namespace quill {

// One slot per statement, CW001, CW002, CW003: the index entry found in
// today's month, or a placeholder ("0" "未录入", a new material id, the
// statement's period).
struct FinanceSlot {
  RSimpleInfo info;
  bool stored = false;  // found in the index
};
using FinanceSlots = std::array<FinanceSlot, 3>;
FinanceSlots financeSlots(const Date& today, const std::string& userId);

// The input list's link cell: the anchor is the material type code.
std::string financeLinkCell(const RSimpleInfo& info);

// The upload list's row: name, period ("yyyy年mm月" / "yyyy年"), state, and
// whether it can be ticked (entered and not uploaded as it stands).
struct FinanceUploadRow {
  std::string name;
  std::string period;
  std::string state;
  bool choosable = false;
};
std::array<FinanceUploadRow, 3> financeUploadRows(const FinanceSlots& slots);

// The slots whose rows are ticked, in row order; only stored slots go.
InfoList financeUploadEntries(const FinanceSlots& slots, const std::array<bool, 3>& ticked);

}  // namespace quill
