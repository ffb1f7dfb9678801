#pragma once
// The stamp tax return (SB004): one grid of taxable document classes, their
// exempt counterparts copied from the picks, and the hidden payable column.
#include "returns/return_definition.h"

namespace quill {

namespace stamp_tax {
enum Column {
  kItem, kCategory, kAmount, kRate, kCredit, kTaxDue, kExemptItem, kExemptCategory, kExemptTax,
  kRelief, kPayable, kColumns
};
}  // namespace stamp_tax

const GridDefinition& stampTaxGrid();
const ReturnDefinition& stampTaxDefinition();

}  // namespace quill
