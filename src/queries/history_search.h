#pragma once
// The history searches of section 6 apart from their windows: one search over
// the document index, driven by a table per search (data class, kind and
// status choices, grids and their columns), and the opening of a found
// material for viewing.
#include <optional>
#include <string>
#include <vector>

#include "base/dates.h"
#include "store/doc_index.h"
#include "store/materials.h"

namespace quill {

namespace history {

// What a grid cell shows of an index entry.
enum class Cell {
  Number,         // position from 1
  NameLink,       // link: FileName, MaterialTypeName
  MonthLink,      // link: FileName, TaxTermBegin as "yyyy年m月"
  DeclareDate,
  TaxFinal,
  StatusName,
  StatusCode,
  OccurTime,
  TypeCode,
  MonthOfBegin,   // the first 7 characters of TaxTermBegin (yyyy-mm)
};

struct Column {
  const char* heading;
  int width;  // 0: hidden
  Cell cell;
};

// Which entries a grid lists.
enum class Rows { Entered /* status "1" */, Declared /* every other */, All };

struct GridTable {
  const char* label;  // above the grid; empty for none
  const char* name;   // objectName
  Rows rows;
  std::vector<Column> columns;
};

struct KindChoice {
  const char* text;
  const char* typeCode;  // "" for every kind
};

struct StatusChoice {
  const char* text;
  const char* filter;     // tax status handed to the index search; "" for none
  int onlyGrid = -1;      // the one grid filled; -1 for all
};

struct SearchTable {
  const char* objectName;
  const char* title;       // caption and title
  const char* dataClass;
  const char* fixedType;   // "" when the kind choice decides
  std::vector<KindChoice> kinds;  // empty: no kind choice
  std::vector<StatusChoice> statuses;
  std::vector<GridTable> grids;
  int linkColumn = 1;      // only clicks in this column open a material
};

const SearchTable& returnSearch();     // 申报信息查询
const SearchTable& insuranceSearch();  // 社保信息查询
const SearchTable& statementSearch();  // 涉税财务信息查询
const SearchTable& personalTaxSearch();  // 个人所得税代扣代缴明细信息查询

// One row found: its cells by column, and what opens its material.
struct FoundRow {
  std::vector<std::string> cells;
  std::string fileName;
  std::string typeCode;
  std::string materialId;
  std::string statusCode;  // TaxStutasCode
};

// The rows of each grid of a search. Throws quill::Error
// "录入日期起应小于录入日期止！" when `from` is after `to`.
std::vector<std::vector<FoundRow>> search(const SearchTable& table, const std::string& userId,
                                          const Date& from, const Date& to, size_t kindChoice,
                                          size_t statusChoice);

// Reads a found material for its form; throws quill::Error naming the file
// when it cannot be read, nullopt when its type has no reader.
std::optional<MaterialContent> readFound(const SearchTable& table, const FoundRow& row,
                                         const std::string& userId);

}  // namespace history

}  // namespace quill
