#pragma once
// The building blocks of the validation tables: each makes a rule that
// passes or fails for one row, with its message text.
#include <string>

#include "engine/grid_table.h"

namespace quill {

namespace rules {
RowRule notBlank(int column, std::string text);
RowRule isNumber(int column, std::string text);
RowRule nonNegative(int column, std::string text);            // a number >= 0
RowRule nonNegativeWhenNumber(int column, std::string text);  // >= 0 when it is a number
// The first `chars` characters of one column equal another column.
RowRule startsWithColumn(int scopeColumn, int itemColumn, std::string text, size_t chars = 4);
RowRule requiredWhenNonZero(int column, int required, std::string text);
RowRule alphanumeric(int column, size_t length, std::string text);
}  // namespace rules

}  // namespace quill
