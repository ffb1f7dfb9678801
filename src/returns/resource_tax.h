#pragma once
// The resource tax return (SB002): taxation objects with quantities and unit
// taxes, and the resource tax withheld on behalf of others.
#include "returns/return_definition.h"

namespace quill {

namespace resource_tax {
enum Column {
  kCode, kName, kQuantity, kUnitTax, kTaxDue, kExemptQuantity, kExemptTax, kCredit, kPayable,
  kRelief, kColumns
};
enum WithholdingColumn {
  kWTaxpayerCode, kWTaxpayerName, kWCode, kWName, kWQuantity, kWUnitTax, kWTaxDue,
  kWExemptQuantity, kWExemptTax, kWCredit, kWPayable, kWRelief, kWColumns
};
}  // namespace resource_tax

const GridDefinition& resourceTaxGrid();
const GridDefinition& resourceWithholdingGrid();
const ReturnDefinition& resourceTaxDefinition();

}  // namespace quill
