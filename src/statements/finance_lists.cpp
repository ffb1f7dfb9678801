/*
 * Turns the index entries of today's month into the three statement slots and derives what the
 * input and upload lists show and send. Slot i, the index result at i, and
 * statementDefinitions()[i] all describe the same statement. A slot missing from the index becomes
 * a placeholder carrying the definition's period for today and the not-entered state.
 */
#include "statements/finance_lists.h"

#include "statements/statements.h"
#include "store/guid.h"

namespace quill {

FinanceSlots financeSlots(const Date& today, const std::string& userId) {
  const auto found = financeInfoListGet(today, userId);
  FinanceSlots slots;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (found[i]) {
      // The stored entry is taken whole; the definition is not consulted.
      slots[i] = {*found[i], true};
      continue;
    }
    const StatementDefinition& def = *statementDefinitions()[i];
    const Period period = def.period(today);
    RSimpleInfo& p = slots[i].info;
    // A fresh id on every call: two rebuilds give the same missing statement two different ids.
    p.MaterialId = newMaterialId();
    p.DataClassCode = kClassStatements;
    p.MaterialTypeCode = def.typeCode;
    p.MaterialTypeName = def.typeName;
    // The period comes from the definition applied to today, stored as ISO text that
    // financeUploadRows parses back.
    p.TaxTermBegin = isoText(period.begin);
    p.TaxTermEnd = isoText(period.end);
    p.TaxStutasCode = kStatusNotEntered.code;
    p.TaxStutasName = kStatusNotEntered.name;
    p.UserId = userId;
  }
  return slots;
}

std::string financeLinkCell(const RSimpleInfo& info) {
  // The href is the type code that the input list's link handler passes to open().
  return "<p align=\"center\"><a href=\"" + info.MaterialTypeCode + "\">" + info.MaterialTypeName +
         "</a></p>";
}

std::array<FinanceUploadRow, 3> financeUploadRows(const FinanceSlots& slots) {
  std::array<FinanceUploadRow, 3> rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    const StatementDefinition& def = *statementDefinitions()[i];
    const FinanceSlot& s = slots[i];
    FinanceUploadRow& r = rows[i];
    r.name = s.stored ? s.info.MaterialTypeName : def.typeName;
    r.state = s.stored ? s.info.TaxStutasName : kStatusNotEntered.name;
    const auto begin = parseIsoDate(s.info.TaxTermBegin);
    // If TaxTermBegin does not parse, the period cell is left empty.
    r.period = begin ? def.periodText(*begin) : std::string();
    // Entered, or changed since its upload: a statement the server holds as
    // it stands ("2" and the server's own states) is not sent twice.
    r.choosable = s.stored && (s.info.TaxStutasCode == kStatusEnteredNotUploaded.code ||
                               s.info.TaxStutasCode == kStatusChangedAfterUpload.code);
  }
  return rows;
}

InfoList financeUploadEntries(const FinanceSlots& slots, const std::array<bool, 3>& ticked) {
  InfoList out;
  for (size_t i = 0; i < slots.size(); ++i)
    if (ticked[i] && slots[i].stored) out.push_back(slots[i].info);
  return out;
}

}  // namespace quill
