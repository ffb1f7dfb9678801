#pragma once
// The funds and fees return (SB008): water conservancy fund, hardship relief
// fund and cultural undertakings fee, each row naming its kind and item.
#include "returns/return_definition.h"

namespace quill {

namespace funds {
enum Column {
  kKind, kItem, kIncome, kRate, kDeclared, kPolicyRelief, kCredit, kPayable, kReliefBasis,
  kColumns
};
}  // namespace funds

const GridDefinition& fundsGrid();
const ReturnDefinition& fundsDefinition();

}  // namespace quill
