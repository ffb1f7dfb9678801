#pragma once
// A return kind declared by tables: its material type, caption, header base,
// detail grids and how its total payable is found. The engine saves and
// restores any such return.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "returns/grid_table.h"
#include "returns/return_header.h"

namespace quill {

struct ReturnDefinition {
  int kind = 0;                  // the kind number (1 for SB001)
  std::string typeCode;          // "SB001"
  std::string caption;           // the form's caption and title
  HeaderKind header = HeaderKind::Monthly;
  bool periodEditable = false;   // whether the operator chooses the period
  std::vector<const GridDefinition*> grids;
  // The sub-title shown above each grid, by grid (empty: none).
  std::vector<std::string> gridTitles;
  // The form's total payable from its grids, as a number text.
  std::function<std::string(const std::vector<const GridData*>&)> taxFinal;
};

// The return kinds that have a form; nullptr for the others.
const ReturnDefinition* returnDefinition(int kind);

// Everything a save needs from the form.
struct ReturnInput {
  std::string materialId;
  Period period;
  HeaderValues header;
  HeaderCells declaration;
  std::vector<const GridData*> grids;
};

// Checks a return before saving: the period, then the grids. nullopt when it
// may be saved, otherwise the message to show.
std::optional<std::string> checkReturn(const ReturnDefinition& def, const ReturnInput& input,
                                       const Date& today);

// Saves a checked return with its index record (state "1" "已录入", today's
// declare date, the bank of the first bank record). Returns the file name;
// throws quill::Error when the save fails.
std::string saveReturn(const ReturnDefinition& def, const ReturnInput& input, const Session& session,
                       const Date& today);

// Fills the header and the grids from a stored material's content.
void restoreReturn(const ReturnDefinition& def, const MaterialContent& content, Period& period,
                   HeaderValues& header, HeaderCells& declaration, std::vector<GridData*>& grids);

}  // namespace quill
