/*
 * Implements the steps every return definition goes through: checking an input, saving it into the
 * material layout of its type, restoring a stored file into grids and header, and carrying values
 * forward into a new period. A definition's places decide which block and detail each grid
 * occupies in the stored content. Its optional hooks fillMain, restoreMain, taxFinal and the rule
 * lists plug return-specific steps into fixed points of these paths. carryReturn reuses
 * restoreReturn to rebuild the earlier return before carrying from it.
 */
#include "returns/return_definition.h"

#include <algorithm>

#include "base/decimal.h"
#include "base/error.h"
#include "engine/carry.h"
#include "store/doc_index.h"

namespace quill {

const MaterialTypeInfo& ReturnDefinition::type() const {
  const MaterialTypeInfo* t = findMaterialType(typeCode);
  // An unknown type code throws, so caption() throws too rather than returning an empty name.
  if (!t) throw Error("未知的申报表类型 " + typeCode);
  return *t;
}

std::string ReturnDefinition::caption() const { return type().caption; }

GridPlace ReturnDefinition::place(size_t grid) const {
  // Without an explicit place, a grid goes to block 0 with its own index as detail: grid 1 lands
  // in {0, 1}.
  return grid < places.size() ? places[grid] : GridPlace{0, static_cast<int>(grid)};
}

bool ReturnDefinition::declarationEditable(int row, int column) const {
  // The first matching entry of the definition's own list wins; a cell it does not list falls back
  // to the general rule.
  for (const DeclarationCell& cell : declarationCells)
    if (cell.row == row && cell.column == column) return cell.editable;
  return quill::declarationEditable(row, column);
}

std::optional<std::string> checkReturn(const ReturnDefinition& def, const ReturnInput& input,
                                       const Date& today) {
  // Checks stop at the first message, in this order: leading rules, the period, stale codes, the
  // grids' own checks without the row requirement, and the form rules. Last, when the definition
  // asks for it, the grids are checked again with at least one row required.
  for (const auto& rule : def.leadingRules)
    if (auto message = rule(input)) return message;
  if (auto message = checkPeriod(def.header, input.period, today)) return message;
  if (auto message = staleCodeMessage(input.grids)) return message;
  if (auto message = validateGrids(input.grids, false)) return message;
  for (const auto& rule : def.formRules)
    if (auto message = rule(input)) return message;
  if (def.atLeastOneRow) return validateGrids(input.grids, true);
  return std::nullopt;
}

std::string saveReturn(const ReturnDefinition& def, const ReturnInput& input, const Session& session,
                       const Date& today) {
  const MaterialLayout* layout = materialLayout(kClassReturns, def.typeCode);
  if (!layout) throw Error("申报表 " + def.typeCode + " 没有文件格式");
  // Every grid's place is checked against the layout before any content is built or saved, so a
  // mismatch throws before anything is written.
  for (size_t g = 0; g < input.grids.size(); ++g) {
    const GridPlace at = def.place(g);
    if (at.block < 0 || static_cast<size_t>(at.block) >= layout->blocks.size() || at.detail < 0 ||
        static_cast<size_t>(at.detail) >= layout->blocks[static_cast<size_t>(at.block)].details.size())
      throw Error("申报表 " + def.typeCode + " 的表格与文件格式不符");
  }

  // The header's main record, carried over by field name into the record
  // type this return stores (which may add fields of its own).
  MaterialContent content = emptyContent(*layout);
  Record& main = *content.tables[0].main;
  const auto& fields = main.layout().fields;
  // With a header of its own, each field is set directly by name.
  if (def.ownHeader) {
    // A header of its own: the period, the fill date, the taxpayer code and
    // the value cells of its two blocks, each in the field it names.
    main["TaxTermBegin"] = isoText(input.period.begin);
    main["TaxTermEnd"] = isoText(input.period.end);
    main["DeclareDate"] = isoText(input.fillDate.value_or(today));
    main["TaxRegCode"] = input.header.TaxRegCode;
    fillFromBlock(main, def.ownHeader->header, input.ownHeader);
    fillFromBlock(main, def.ownHeader->declaration, input.ownDeclaration);
    // The bank account comes from the session's first bank entry and is left unset when there is
    // none.
    if (def.ownHeader->bankAccountAtSave)
      if (const RBankInfo* bank = session.dictionaries.BankInfoList.first())
        main["BankAccount"] = bank->BankAccount;
  } else {
    const Record header =
        mainRecord(def.header, input.period, input.header, input.declaration, today);
    // Fields the standard header has but this return's main record lacks are dropped; the rest are
    // copied by name.
    for (size_t i = 0; i < header.layout().fields.size(); ++i)
      if (std::find(fields.begin(), fields.end(), header.layout().fields[i]) != fields.end())
        main[header.layout().fields[i]] = header.at(i);
  }
  // fillMain runs after the header is written, so it can overwrite any header field.
  if (def.fillMain) def.fillMain(main, input.grids);
  for (size_t g = 0; g < input.grids.size(); ++g) {
    const GridPlace at = def.place(g);
    content.tables[static_cast<size_t>(at.block)].details[static_cast<size_t>(at.detail)] =
        gridRecords(*input.grids[g]);
  }

  const MaterialTypeInfo* type = findMaterialType(def.typeCode);
  // A missing taxFinal, or a total that is not a number, is stored as zero; the total is written
  // with two decimals.
  const std::string total = def.taxFinal ? def.taxFinal(input.grids) : std::string();
  const RSimpleInfo entry = savedIndexEntry(
      {input.materialId, kClassReturns, def.typeCode,
       type && *type->indexName ? type->indexName : def.caption(), input.period,
       fixedText(isNumber(total) ? parseNumber(total) : mpq_class(0), 2)},
      session, today);

  auto fileName = saveMaterial(content, entry, session.dictionaries);
  // If saveMaterial returns no file name, the save is treated as failed and throws.
  if (!fileName) throw Error("申报表 " + def.typeCode + " 无法保存");
  return *fileName;
}

void restoreReturn(const ReturnDefinition& def, const MaterialContent& content, Period& period,
                   HeaderValues& header, HeaderCells& declaration, std::vector<GridData*>& grids,
                   OwnCells* own) {
  if (content.tables.empty() || !content.tables[0].main)
    throw Error("申报表 " + def.typeCode + " 的内容不完整");
  restoreHeader(*content.tables[0].main, period, header, declaration);
  // The own header blocks are only restored when the definition has one and the caller passes
  // somewhere to put them.
  if (def.ownHeader && own) {
    own->header = blockFromRecord(def.ownHeader->header, *content.tables[0].main);
    own->declaration = blockFromRecord(def.ownHeader->declaration, *content.tables[0].main);
  }
  for (size_t g = 0; g < grids.size(); ++g) {
    const GridPlace at = def.place(g);
    // A grid whose place lies beyond the stored content is left as it is rather than raising an
    // error, so content with fewer blocks or details restores in part.
    if (static_cast<size_t>(at.block) >= content.tables.size()) continue;
    const TableContent& table = content.tables[static_cast<size_t>(at.block)];
    if (static_cast<size_t>(at.detail) < table.details.size())
      restoreGrid(*grids[g], table.details[static_cast<size_t>(at.detail)]);
  }
  // restoreMain runs last, after the header and the grids.
  if (def.restoreMain) def.restoreMain(*content.tables[0].main, grids);
}

bool carriesForward(const ReturnDefinition& def) {
  return std::any_of(def.grids.begin(), def.grids.end(),
                     [](const GridDefinition* g) { return g->carry.any(); });
}

int carryReturn(const ReturnDefinition& def, const MaterialContent& earlier, const Period& next,
                const RecalcContext& context, std::vector<GridData*>& grids) {
  if (grids.size() != def.grids.size()) throw Error("申报表 " + def.typeCode + " 的表格不完整");
  // The earlier return as its own form would show it.
  std::vector<std::unique_ptr<GridData>> owned;
  std::vector<GridData*> restored;
  for (const GridDefinition* g : def.grids) {
    owned.push_back(std::make_unique<GridData>(*g));
    restored.push_back(owned.back().get());
  }
  // period is handed to restoreReturn, which passes it to restoreHeader with the stored header.
  // The result then pairs with next in CarryPeriods.
  Period period = next;
  HeaderValues header;
  HeaderCells declaration;
  OwnCells own;
  restoreReturn(def, earlier, period, header, declaration, restored, &own);
  const CarryPeriods periods{period, next};
  int carried = 0;
  for (size_t g = 0; g < grids.size(); ++g)
    carried += carryGrid(*grids[g], *restored[g], context, periods);
  return carried;
}

}  // namespace quill
