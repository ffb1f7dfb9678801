#pragma once
// Exact arithmetic on the cells of a row, for the recalculation and the rules
// of the return forms. Included only by the rules files.
#include <initializer_list>

#include "base/decimal.h"
#include "engine/grid_table.h"

namespace quill {

// The cell as an exact number; only after RowRef::isNumber.
mpq_class numberAt(const RowRef& row, int column);
// Writes an amount with the pattern "0.00", halves away from zero.
void setAmount(RowRef& row, int column, const mpq_class& value);
// Sets each of the columns that is blank to "0.00".
void zeroIfBlank(RowRef& row, std::initializer_list<int> columns);

// The rate in percent of an article item for an amount and a divisor, as
// getTaxRate gives it; empty when nothing matches or the lookup fails (a zero
// divisor, a non-number in a dictionary): a recalculation never fails on it.
std::string rateFor(const RecalcContext& context, const std::string& item,
                    const std::string& amount, const std::string& divisor = "0");
// The quick deduction of an article item for an amount and a divisor, as
// getQuickDeduction gives it; empty when no band matches or the lookup fails,
// like rateFor.
std::string quickDeductionFor(const RecalcContext& context, const std::string& item,
                              const std::string& amount, const std::string& divisor = "0");
// The tax of `base` at the rate found for an article item: base x rate / 100
// for a rate in percent, base x rate for an item whose rate is a fixed amount
// per unit (CalculateType "2"), so units x amount. Every formula that takes a
// looked-up rate goes through here.
mpq_class taxAt(const RecalcContext& context, const std::string& item, const mpq_class& base,
                const mpq_class& rate);
// Writes a looked-up rate. An empty rate also clears the cells computed from
// it, so that no tax of an earlier rate is left behind and the rules stop
// the save.
void setRate(RowRef& row, int column, std::string rate, std::initializer_list<int> computedFromIt);

}  // namespace quill
