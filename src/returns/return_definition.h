#pragma once
// A return kind declared by tables: its material type, caption, header base,
// detail grids and how its total payable is found. The engine saves and
// restores any such return.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/grid_table.h"
#include "returns/return_header.h"

namespace quill {

struct ReturnInput;

// Where a grid's records go in the material: block (table) and detail list.
struct GridPlace {
  int block = 0;
  int detail = 0;
};

// A cell of the declaration block that differs from the common one: its text
// (a label, or empty) and whether the operator may still type into it.
struct DeclarationCell {
  int row = 0;
  int column = 0;
  std::string text;
  bool editable = false;
};

struct ReturnDefinition {
  std::string typeCode;          // "SB001": names, caption and kind come from the type table
  HeaderKind header = HeaderKind::Monthly;
  // A header of the return's own in place of the header base (its period is
  // checked as the monthly one's); nullptr: the header base.
  const OwnHeader* ownHeader = nullptr;
  // Checks run before the period check (a header of the return's own).
  std::vector<std::function<std::optional<std::string>(const ReturnInput&)>> leadingRules;
  bool periodEditable = false;   // whether the operator chooses the period
  std::vector<const GridDefinition*> grids;
  // The sub-title shown above each grid, by grid (empty: none).
  std::vector<std::string> gridTitles;
  // Where each grid's records are stored; by default block 0, detail = grid index.
  std::vector<GridPlace> places;
  // Whether a return needs at least one declared row ("至少有一条申报数据！").
  bool atLeastOneRow = true;
  // Checks of the whole form (across grids, or of a sheet's lines), run
  // after the grids' row rules in order: the first message stops the save.
  std::vector<std::function<std::optional<std::string>(const ReturnInput&)>> formRules;
  // The form's total payable from its grids, as a number text.
  std::function<std::string(const std::vector<const GridData*>&)> taxFinal;
  // Main-record fields of the return's own beyond the header's (a note, an
  // item chosen on a sheet), and their restore.
  std::function<void(Record& main, const std::vector<const GridData*>& grids)> fillMain;
  std::function<void(const Record& main, std::vector<GridData*>& grids)> restoreMain;
  // The declaration block's cells that differ from the common block.
  std::vector<DeclarationCell> declarationCells;
  // Whether the operator types into a cell of this return's declaration block.
  bool declarationEditable(int row, int column) const;
  // A warning the form gives once when it opens (dictionary entries it
  // cannot work without); nullopt when all is there.
  std::function<std::optional<std::string>(const Dictionaries&)> openCheck;

  const MaterialTypeInfo& type() const;
  std::string caption() const;
  int kind() const { return type().number; }
  GridPlace place(size_t grid) const;
};

// Everything a save needs from the form.
struct ReturnInput {
  std::string materialId;
  Period period;
  HeaderValues header;
  HeaderCells declaration;
  std::vector<const GridData*> grids;
  // A header of the return's own: its two blocks and its fill date (none: today).
  BlockCells ownHeader = {};
  BlockCells ownDeclaration = {};
  std::optional<Date> fillDate = {};
};

// Checks a return before saving: the period, the grids' rows, the form's
// rules, then whether a row was declared. nullopt when it may be saved,
// otherwise the message to show.
std::optional<std::string> checkReturn(const ReturnDefinition& def, const ReturnInput& input,
                                       const Date& today);

// Saves a checked return with its index record (state "1" "已录入", today's
// declare date, the bank of the first bank record). Returns the file name;
// throws quill::Error when the save fails.
std::string saveReturn(const ReturnDefinition& def, const ReturnInput& input, const Session& session,
                       const Date& today);

// The blocks of a header of the return's own, as restored.
struct OwnCells {
  BlockCells header;
  BlockCells declaration;
};

// Fills the header and the grids from a stored material's content; a return
// with a header of its own fills `own` (its TaxRegCode goes to header).
void restoreReturn(const ReturnDefinition& def, const MaterialContent& content, Period& period,
                   HeaderValues& header, HeaderCells& declaration, std::vector<GridData*>& grids,
                   OwnCells* own = nullptr);

// Whether a new return of this kind can start from an earlier one: some grid carries something.
bool carriesForward(const ReturnDefinition& def);
// Fills the grids of a new return for period `next`, as created, from an
// earlier return's content, each grid as its carry says (engine/carry.h).
// The header and the declaration block stay today's. Returns the rows
// carried; throws quill::Error when the content is no return of this kind.
int carryReturn(const ReturnDefinition& def, const MaterialContent& earlier, const Period& next,
                const RecalcContext& context, std::vector<GridData*>& grids);

}  // namespace quill
