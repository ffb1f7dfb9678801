/*
 * Describes four history searches as tables of data and runs them against the document index. Each
 * SearchTable fixes a data class, an optional fixed type code, the kind and status choices and one
 * or two result grids. search turns the chosen indexes into one searchIndex call, then sorts each
 * found entry into the grids whose Rows rule admits it and builds its cell texts column by column.
 * The return and insurance searches share the split status list and two grids; there the status
 * choice picks the grid instead of filtering the index. readFound reopens a found row's material
 * with the table's data class.
 */
#include "queries/history_search.h"

#include "base/error.h"
#include "store/declaration_lists.h"
#include "store/material_types.h"

namespace quill::history {

namespace {

// The first entry of both status lists: with an empty filter and the default onlyGrid of -1 it
// searches every status and fills every grid.
constexpr const char* kNoStatus = "-------------";

// Kind choices of the return search: the all-types entry with an empty code first, then one entry
// per number from historySearchTypeNumbers in that order, each showing the type's chooserName and
// filtering by its code.
std::vector<KindChoice> returnKinds() {
  std::vector<KindChoice> out{{kAllTypesEntry, ""}};
  for (int n : historySearchTypeNumbers()) {
    const MaterialTypeInfo* t = findMaterialType(materialTypeCode(n));
    out.push_back({t->chooserName, t->code});
  }
  return out;
}

// The status choices of the statement and detail searches filter the index exactly.
const std::vector<StatusChoice> kUploadStates = {
    {kNoStatus, ""}, {"已录入未上传", "1"}, {"已上传", "2"}, {"已上传已更新", "3"}};

// The return and insurance searches: one grid of declared, one of entered materials.
std::vector<GridTable> splitGrids() {
  return {
      {"已申报：", "declaredGrid", Rows::Declared,
       {{"序号", 40, Cell::Number}, {"资料名称", 220, Cell::NameLink},
        {"申报时间", 80, Cell::DeclareDate}, {"应纳金额", 80, Cell::TaxFinal},
        {"状态", 70, Cell::StatusName}, {"发生时间", 90, Cell::OccurTime},
        {"MaterialTypeCode", 0, Cell::TypeCode}}},
      {"已录入：", "enteredGrid", Rows::Entered,
       {{"序号", 40, Cell::Number}, {"资料名称", 290, Cell::NameLink},
        {"录入时间", 125, Cell::DeclareDate}, {"应纳金额", 125, Cell::TaxFinal},
        {"MaterialTypeCode", 0, Cell::TypeCode}}},
  };
}
// "已录入" fills only the entered grid (1), "已申报" only the declared one (0).
const std::vector<StatusChoice> kSplitStates = {{kNoStatus, ""}, {"已录入", "", 1}, {"已申报", "", 0}};

// Year and month without a leading zero: "2024-03-01" gives "2024年3月". Text that does not parse is
// shown unchanged.
std::string monthText(const std::string& iso) {
  const auto d = parseIsoDate(iso);
  return d ? std::to_string(d->year) + "年" + std::to_string(d->month) + "月" : iso;
}

// Builds one cell's text from an index entry. position is the row's number within its own grid, so
// the first declared row is 1 even when entered rows came before it in the index result.
std::string cellOf(Cell cell, const RSimpleInfo& e, size_t position) {
  switch (cell) {
    case Cell::Number: return std::to_string(position);
    case Cell::NameLink: return linkCell(e.FileName, e.MaterialTypeName);
    case Cell::MonthLink: return linkCell(e.FileName, monthText(e.TaxTermBegin));
    case Cell::DeclareDate: return e.DeclareDate;
    case Cell::TaxFinal: return e.TaxFinal;
    case Cell::StatusName: return e.TaxStutasName;
    case Cell::StatusCode: return e.TaxStutasCode;
    case Cell::OccurTime: return e.OccurTime;
    case Cell::TypeCode: return e.MaterialTypeCode;
    // substr keeps at most the first seven characters: "2024-03-01" gives "2024-03", and a shorter
    // text is returned whole.
    case Cell::MonthOfBegin: return e.TaxTermBegin.substr(0, 7);
  }
  return {};
}

// Entered and Declared test the same status code, so between them the two grids list every entry
// exactly once.
bool listedIn(Rows rows, const RSimpleInfo& e) {
  switch (rows) {
    case Rows::Entered: return e.TaxStutasCode == kStatusEntered.code;
    case Rows::Declared: return e.TaxStutasCode != kStatusEntered.code;
    case Rows::All: return true;
  }
  return false;
}

}  // namespace

// Function-local static: the table is built on the first call and the same object is returned
// afterwards, so forms can hold a reference to it.
const SearchTable& returnSearch() {
  static const SearchTable t{"SearchDeclareInfoForm", "申报信息查询", kClassReturns, "",
                             returnKinds(), kSplitStates, splitGrids()};
  return t;
}

const SearchTable& insuranceSearch() {
  // No kind choices here, so the fixed type code always decides the type filter, whatever kind
  // index search receives.
  static const SearchTable t{"SearchShbInfoForm", "社保信息查询", kClassInsurance, "SHB01",
                             {}, kSplitStates, splitGrids()};
  return t;
}

const SearchTable& statementSearch() {
  static const SearchTable t{
      "SearchCwForm", "涉税财务信息查询", kClassStatements, "",
      {{kAllTypesEntry, ""}, {"资产负债表类", "CW001"}, {"利润及利润分配表类", "CW002"},
       {"工商企业年度现金流量表", "CW003"}},
      kUploadStates,
      {{"", "resultGrid", Rows::All,
        {{"序号", 60, Cell::Number}, {"资料名称", 300, Cell::NameLink},
         {"所属月份", 120, Cell::MonthOfBegin}, {"状态", 120, Cell::StatusName},
         {"MaterialTypeCode", 0, Cell::TypeCode}}}}};
  return t;
}

const SearchTable& personalTaxSearch() {
  static const SearchTable t{
      "SearchPersonalTaxForm", "个人所得税代扣代缴明细信息查询", kClassPersonalTax, "GS001",
      {},
      kUploadStates,
      {{"", "resultGrid", Rows::All,
        {{"序号", 60, Cell::Number}, {"所属月份", 200, Cell::MonthLink},
         {"实缴金额", 170, Cell::TaxFinal}, {"资料状态", 170, Cell::StatusName},
         {"MaterialTypeCode", 0, Cell::TypeCode}, {"taxStatusCode", 0, Cell::StatusCode}}}}};
  return t;
}

std::vector<std::vector<FoundRow>> search(const SearchTable& table, const std::string& userId,
                                          const Date& from, const Date& to, size_t kindChoice,
                                          size_t statusChoice) {
  // ISO date texts order like the dates they write, so comparing the strings is enough, e.g.
  // "2024-03-31" > "2024-03-01".
  const std::string fromText = isoText(from), toText = isoText(to);
  if (fromText > toText) throw Error("录入日期起应小于录入日期止！");
  // A fixed type wins. Otherwise the kind choice's code is used, and an index past the kinds list
  // leaves the code empty, which searches every type.
  std::string typeCode = table.fixedType;
  if (typeCode.empty() && kindChoice < table.kinds.size()) typeCode = table.kinds[kindChoice].typeCode;
  // An out-of-range status choice means no status filter, and every grid is filled.
  const StatusChoice* status =
      statusChoice < table.statuses.size() ? &table.statuses[statusChoice] : nullptr;
  const InfoList found = searchIndex(userId, table.dataClass, fromText,
                                     status ? status->filter : "", typeCode, toText);
  // One list per grid even when a grid is skipped, so the list indexes line up with table.grids
  // and with the form's grids.
  std::vector<std::vector<FoundRow>> out(table.grids.size());
  for (size_t g = 0; g < table.grids.size(); ++g) {
    // The split states fill only their own grid. For example, 已录入 (onlyGrid 1) leaves grid 0
    // empty, and because its filter is empty the index returns both kinds, leaving grid 1's
    // Entered rule to pick the rows.
    if (status && status->onlyGrid >= 0 && static_cast<size_t>(status->onlyGrid) != g) continue;
    const GridTable& grid = table.grids[g];
    for (const RSimpleInfo& e : found) {
      if (!listedIn(grid.rows, e)) continue;
      FoundRow row{{}, e.FileName, e.MaterialTypeCode, e.MaterialId, e.TaxStutasCode};
      row.cells.reserve(grid.columns.size());
      // out[g].size() + 1 is read before this row is pushed, so the rows are numbered 1, 2, …
      // within each grid.
      for (const Column& c : grid.columns) row.cells.push_back(cellOf(c.cell, e, out[g].size() + 1));
      out[g].push_back(std::move(row));
    }
  }
  return out;
}

std::optional<MaterialContent> readFound(const SearchTable& table, const FoundRow& row,
                                         const std::string& userId) {
  // Passes the table's data class with the row's own type code. The row already carries fileName
  // and typeCode from search, so there is no second index lookup.
  return readMaterial(row.fileName, userId, table.dataClass, row.typeCode);
}

}  // namespace quill::history
