#pragma once
// The house tax return (SB009) and the city real-estate tax return (SB013):
// buildings taxed on their value and on their rent, each grid with the fixed
// article item of its section. The two differ in their rules and a few widths.
#include "returns/return_definition.h"

namespace quill {

namespace house_tax {
enum ValueColumn {
  kBuilding, kInitialValue, kResidualValue, kRate, kYearTax, kPeriodTax, kExemptValue,
  kRelief, kCredit, kPayable, kReliefBasis, kColumns
};
enum RentColumn {
  kRBuilding, kRInitialValue, kRRent, kRRate, kRYearTax, kRPeriodTax, kRRelief, kRCredit,
  kRPayable, kRReliefBasis, kRColumns
};
}  // namespace house_tax

const GridDefinition& houseValueGrid();
const GridDefinition& houseRentGrid();
const ReturnDefinition& houseTaxDefinition();
const GridDefinition& cityHouseValueGrid();
const GridDefinition& cityHouseRentGrid();
const ReturnDefinition& cityHouseTaxDefinition();

// The warning a house form gives when it opens without the fixed article
// items of its sections in the dictionary; nullopt when they are there.
std::optional<std::string> missingFixedArticleItems(const Dictionaries& dictionaries,
                                                    const std::string& typeCode);

}  // namespace quill
