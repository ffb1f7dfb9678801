#pragma once
// The city maintenance tax and education surcharge return (SB003): each row
// names its kind ("10" or "70"), whose article and relief items its lists offer.
#include "returns/return_definition.h"

namespace quill {

namespace surcharge {
enum Column {
  kKind, kBasis, kAmount, kRate, kTaxDue, kRelief, kCredit, kPayable, kReliefBasis, kColumns
};
}  // namespace surcharge

const GridDefinition& surchargeGrid();
const ReturnDefinition& surchargeDefinition();

}  // namespace quill
