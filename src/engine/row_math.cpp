/*
 * Cells are read as exact rationals and written back as two-decimal text. Rate and quick-deduction
 * lookups use the indexed RateTable when the context has one, and the dictionaries otherwise.
 */
#include "engine/row_math.h"

namespace quill {

mpq_class numberAt(const RowRef& row, int column) { return parseNumber(row.text(column)); }


void setAmount(RowRef& row, int column, const mpq_class& value) {
  row.set(column, fixedText(value, 2));
}

void zeroIfBlank(RowRef& row, std::initializer_list<int> columns) {
  for (int c : columns)
    if (row.blank(c)) row.set(c, "0.00");
}

std::string rateFor(const RecalcContext& context, const std::string& item,
                    const std::string& amount, const std::string& divisor) {
  try {
    return (context.rates ? context.rates->taxRate(item, amount, divisor)
                          : getTaxRate(context.dictionaries, item, amount, divisor))
        .value_or("");
  } catch (const std::exception&) {
    return {};
  }
}

std::string quickDeductionFor(const RecalcContext& context, const std::string& item,
                              const std::string& amount, const std::string& divisor) {
  try {
    return (context.rates ? context.rates->quickDeduction(item, amount, divisor)
                          : getQuickDeduction(context.dictionaries, item, amount, divisor))
        .value_or("");
  } catch (const std::exception&) {
    return {};
  }
}

mpq_class taxAt(const RecalcContext& context, const std::string& item, const mpq_class& base,
                const mpq_class& rate) {
  // Example: with base 200 and rate 3, a percent item gives 6, while a fixed-amount item gives 600
  // (200 units at 3 each).
  if (isFixedAmount(context.dictionaries, item)) return base * rate;
  return base * rate / 100;
}

void setRate(RowRef& row, int column, std::string rate, std::initializer_list<int> computedFromIt) {
  // Only an empty rate clears the dependent cells; a rate that is found leaves them for the caller
  // to recompute.
  if (rate.empty())
    for (int c : computedFromIt) row.set(c, "");
  row.set(column, std::move(rate));
}

}  // namespace quill
