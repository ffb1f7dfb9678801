#pragma once
// The vehicle and vessel licence tax return (SB027) and the older vehicle and
// vessel use tax return (SB010), one grid design: vehicle or vessel types
// with their number or tonnage and annual unit tax.
#include "returns/return_definition.h"

namespace quill {

namespace vehicle_tax {
enum Column {
  kCode, kName, kStandard, kUnitTax, kYearTax, kPeriodTax, kExemptStandard, kExemptTax,
  kCredit, kPayable, kRelief, kColumns
};
}  // namespace vehicle_tax

const GridDefinition& vehicleLicenceGrid();
const ReturnDefinition& vehicleLicenceDefinition();
// SB010: everything typed, no lookups; its first two columns are the name, then the code.
const GridDefinition& vehicleUseGrid();
const ReturnDefinition& vehicleUseDefinition();

}  // namespace quill
