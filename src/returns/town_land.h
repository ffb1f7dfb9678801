#pragma once
// The town land use tax return (SB011): land grades with their areas and
// unit taxes per area.
#include "returns/return_definition.h"

namespace quill {

namespace town_land {
enum Column {
  kCode, kName, kArea, kUnitTax, kYearTax, kPeriodTax, kExemptArea, kExemptTax, kCredit,
  kPayable, kRelief, kColumns
};
}  // namespace town_land

const GridDefinition& townLandGrid();
const ReturnDefinition& townLandDefinition();

}  // namespace quill
