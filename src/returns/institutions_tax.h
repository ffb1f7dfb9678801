#pragma once
// The institutions income tax return (SB006) of public institutions, social
// organisations and private non-enterprise units: a header of its own, a
// sheet of 56 lines whose amounts are all typed (nothing is computed), and
// a six-column declaration block.
#include "returns/return_definition.h"

namespace quill {

namespace institutions_tax {
enum Column { kItem, kLine, kBook, kAdjusted, kColumns };
inline constexpr int kLines = 56;
inline constexpr int kShareLine = 20;   // the taxable share, a text in percent
inline constexpr int kRateLine = 49;    // "使用税率%": a rate, kept as typed
inline constexpr int kFirstTaxLine = 47;  // lines 47 to 56 have no book amount
}  // namespace institutions_tax

const OwnHeader& institutionsTaxHeader();
const GridDefinition& institutionsTaxSheet();
const ReturnDefinition& institutionsTaxDefinition();

}  // namespace quill
