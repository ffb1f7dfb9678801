#pragma once
// The enterprise income tax prepayment return (SB005): a fixed-line sheet of
// twelve lines for the period and the year so far, with its income item and
// a note.
#include "returns/return_definition.h"

namespace quill {

namespace prepayment {
enum Column { kLabel, kLabel2, kLine, kCurrent, kCumulative, kColumns };
// Rows of the sheet that are no numbered line.
inline constexpr int kNoteRow = 12;
}  // namespace prepayment

const GridDefinition& prepaymentSheet();
const ReturnDefinition& prepaymentDefinition();

}  // namespace quill
