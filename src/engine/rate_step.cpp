/*
 * Builds the row recalculation a RateStep describes, as a closure holding a copy of it. It looks
 * up the rate once the item and a numeric base are there, computes the tax once base and rate are
 * numbers, then sets the payable to the tax minus every deduction.
 */
#include "engine/rate_step.h"

#include "engine/row_math.h"

namespace quill {

namespace {

void zeroBlank(RowRef& r, const std::vector<int>& columns) {
  for (int c : columns)
    if (r.blank(c)) r.set(c, "0.00");
}

}  // namespace

std::function<void(RowRef&, const RecalcContext&)> rateStep(RateStep s) {
  return [s = std::move(s)](RowRef& r, const RecalcContext& ctx) {
    if (!r.blank(s.item) && r.isNumber(s.base)) {
      setRate(r, s.rate, rateFor(ctx, r.text(s.item), r.text(s.base)), {s.tax, s.payable});
      if (s.zeroWithRate) zeroBlank(r, s.deductions);
    }
    if (r.isNumber(s.base) && r.isNumber(s.rate)) {
      setAmount(r, s.tax, taxAt(ctx, r.text(s.item), numberAt(r, s.base), numberAt(r, s.rate)));
      if (!s.zeroWithRate) zeroBlank(r, s.deductions);
    }
    if (!r.isNumber(s.tax)) return;
    mpq_class payable = numberAt(r, s.tax);
    for (int c : s.deductions) {
      // A deduction that is not a number leaves the payable as it was.
      if (!r.isNumber(c)) return;
      payable -= numberAt(r, c);
    }
    setAmount(r, s.payable, payable);
  };
}

}  // namespace quill
