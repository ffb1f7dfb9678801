#pragma once
// Exact arithmetic on the cells of a row, for the recalculation and the rules
// of the return forms. Included only by the rules files.
#include "base/decimal.h"
#include "returns/grid_table.h"

namespace quill {

// The cell as an exact number; only after RowRef::isNumber.
mpq_class numberAt(const RowRef& row, int column);
// Writes an amount with the pattern "0.00", halves away from zero.
void setAmount(RowRef& row, int column, const mpq_class& value);

}  // namespace quill
