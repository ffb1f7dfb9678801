#pragma once
// The business tax return (SB001): its two grids, their recalculation and
// validation, and its total payable.
#include "returns/return_definition.h"

namespace quill {

// Column numbers of the tax grid and of the withholding grid.
namespace business_tax {
enum TaxColumn {
  kTaxItem, kScope, kIncome, kIncomeDeduction, kTurnover, kExemptIncome, kExemptDeduction,
  kExemptTurnover, kRate, kTaxDue, kExemptTax, kCredit, kPayable, kRelief, kTaxColumns
};
enum WithholdingColumn {
  kWithheldCode, kWithheldName, kWTaxItem, kWScope, kWTurnover, kWRate, kWTax, kWExemptTax,
  kWCredit, kWRemit, kWRelief, kWithholdingColumns
};
}  // namespace business_tax

const GridDefinition& businessTaxGrid();
const GridDefinition& businessWithholdingGrid();
const ReturnDefinition& businessTaxDefinition();

}  // namespace quill
