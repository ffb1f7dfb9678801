#pragma once
// Returns as the benchmarks need them: rates for one item of each return
// kind, grids filled row by row, and stored returns of a given size in the
// current folder.
#include <string>
#include <vector>

#include "returns/business_tax.h"

namespace quill::bench {

// One item at a proportional rate for each return kind the benchmarks use:
// business tax 030101 (5%), stamp tax 120101 (0.03%), city maintenance tax
// 100101 (7%), income tax 040101 (25%).
Dictionaries businessRates();
// Fills `rows` rows of the business tax grid and recomputes each.
void fillTaxGrid(GridData& grid, int rows, const Dictionaries& d);
// The same for the stamp tax and surcharge grids; every line of the prepayment sheet.
void fillStampGrid(GridData& grid, int rows, const Dictionaries& d);
void fillSurchargeGrid(GridData& grid, int rows, const Dictionaries& d);
void fillPrepaymentSheet(GridData& sheet, const Dictionaries& d);

// The session of user "bench" in the current folder: its index and
// dictionary files made first, the rates above loaded.
Session benchSession();

struct StoredReturn {
  Session session;
  std::string fileName;
};
// Saves a return of a definition from filled grids; returns its file name.
std::string storeReturn(const ReturnDefinition& def, const std::vector<const GridData*>& grids,
                        const Session& session);
// Saves a business tax return of `rows` rows.
StoredReturn storeBusinessReturn(int rows);

}  // namespace quill::bench
