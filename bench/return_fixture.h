#pragma once
// A business tax return as the benchmarks need it: rates for one scope, grids
// filled row by row, and a stored return of a given size in the current folder.
#include <string>

#include "returns/business_tax.h"

namespace quill::bench {

// One tax item with one scope at 5 percent.
Dictionaries businessRates();
// Fills `rows` rows of the tax grid and recomputes each.
void fillTaxGrid(GridData& grid, int rows, const Dictionaries& d);

struct StoredReturn {
  Session session;
  std::string fileName;
};
// Saves a business tax return of `rows` rows for user "bench" in the current
// folder (its index and dictionary files made first).
StoredReturn storeBusinessReturn(int rows);

}  // namespace quill::bench
