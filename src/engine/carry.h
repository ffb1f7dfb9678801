#pragma once
// A new period started from the newest earlier material of its kind. Each
// grid declares what carries (GridDefinition::carry): the codes and picks and
// the amounts that describe what the taxpayer holds. The period's own amounts
// start blank, every row is recomputed with today's dictionaries, and a
// carried code that today's dictionaries no longer hold is kept and marked,
// so that the save refuses it until the operator changes it.
#include <optional>
#include <string>
#include <vector>

#include "engine/grid_table.h"
#include "store/material_types.h"

namespace quill {

// What a marked cell says under the mouse and in the status bar.
inline constexpr const char* kStaleCodeText = "该代码已不在代码字典中，请重新选择";

// The period the rows come from and the period they go to.
struct CarryPeriods {
  Period earlier;
  Period next;
};

// Fills `grid`, as a new form holds it, from the same grid of an earlier
// material as restored from its file. A free-row grid gets one row per
// earlier row that holds a carried value (and at least its initial rows); a
// sheet gets its carried cells. Returns the number of rows (a sheet: cells)
// carried; 0 leaves the grid as it was.
int carryGrid(GridData& grid, const GridData& earlier, const RecalcContext& context,
              const CarryPeriods& periods);

// The first carried code of the grids that the dictionaries no longer hold,
// as the operator's message; nullopt when there is none.
std::optional<std::string> staleCodeMessage(const std::vector<const GridData*>& grids);

// The rate of an article item that does not depend on an amount (calculate
// types "1" and "2"), in percent as getTaxRate gives it; empty for a banded
// item or an unknown one.
std::string flatRateFor(const RecalcContext& context, const std::string& item);

}  // namespace quill
