#pragma once
// The withholding agent's summary report of personal income tax (SB007): one
// row per income item and period, its rate and quick deduction looked up per
// person.
#include "returns/return_definition.h"

namespace quill {

namespace withholding_summary {
enum Column {
  kNumber, kPersons, kItem, kPeriodStart, kPeriodEnd, kIncome, kDeduction, kCredit, kTaxable,
  kRate, kQuickDeduction, kTax, kPayable, kColumns
};
}  // namespace withholding_summary

const GridDefinition& withholdingSummaryGrid();
const ReturnDefinition& withholdingSummaryDefinition();

}  // namespace quill
