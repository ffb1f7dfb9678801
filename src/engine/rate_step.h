#pragma once
// The recalculation step that many returns share: the rate of the row's
// article item from the dictionary, tax = base × rate ÷ 100 (base × rate for
// an item of a fixed amount per unit), payable = tax − the deductions. A definition names its columns and writes no arithmetic.
#include <functional>
#include <vector>

#include "engine/grid_table.h"

namespace quill {

struct RateStep {
  int item = -1;                // the article item whose rate applies
  int base = -1;                // the amount the rate applies to
  int rate = -1;                // the rate found, in percent
  int tax = -1;                 // base × rate ÷ 100; units × amount for a fixed amount
  std::vector<int> deductions;  // subtracted from the tax; blank ones become "0.00"
  int payable = -1;             // tax − deductions
  // When the blank deductions become "0.00": as soon as the item and the base
  // are there (true), or once the tax is computed (false).
  bool zeroWithRate = false;
};

// The row recalculation of a grid of that shape. A rate that cannot be found
// clears the tax and the payable, so the rules stop the save.
std::function<void(RowRef&, const RecalcContext&)> rateStep(RateStep step);

}  // namespace quill
