#pragma once
// The monthly withholding detail return of personal income tax (GS001): the
// detail grid of persons with their rates and taxes, the summary block of
// head counts and totals, validation, the stored material and its index
// record, and the list of the month's return with "新建" carrying last
// month's persons over.
#include <optional>
#include <string>
#include <vector>

#include "base/dates.h"
#include "base/session.h"
#include "engine/grid_table.h"
#include "store/doc_index.h"
#include "store/material_types.h"
#include "store/materials.h"

namespace quill::persontax {

inline constexpr const char* kTypeCode = "GS001";
inline constexpr const char* kTypeName = "个人所得税代扣代缴明细申报表";
// The income items offered are the article items of this return kind.
inline constexpr const char* kIncomeItemsOf = "SB007";
inline constexpr const char* kDefaultNationality = "156";
inline constexpr int kInitialRows = 8;

// Columns of the detail grid; columns 1..12 are the fields of a line record.
enum DetailColumn {
  kRow,
  kCertifNo,
  kName,
  kNationality,
  kTrade,
  kTaxItem,
  kIncome,
  kTaxable,
  kRate,
  kTaxDue,
  kReduce,
  kExternal,
  kFinal,
  kDetailColumns
};
inline constexpr int kLineFields = kDetailColumns - 1;

const GridDefinition& detailGrid();
// The summary block: a 6 x 4 sheet, labels in columns 0, 2 and 4.
const GridDefinition& summaryGrid();

// A summary cell and the main-record field it holds.
struct SummaryCell {
  const char* field;
  int row;
  int column;
  bool entered;
  bool amount;  // formatted "0.00" in the record and checked as a number
};
const std::vector<SummaryCell>& summaryCells();
const SummaryCell& summaryCell(const std::string& field);

// What the pick lists and the rate lookups need.
RecalcContext detailContext(const Dictionaries& dictionaries, const Clock* clock = nullptr);

// Recomputes every data row (rate, tax payable, tax withheld) and the footer,
// as after an import.
void recalcAll(GridData& detail, const RecalcContext& context);
// Copies the detail totals into the summary's computed cells.
void refreshSummary(GridData& summary, const GridData& detail);

// The fields of the form around the grids.
struct DetailHeader {
  std::string corpName;    // TaxpayerName of the first taxpayer record
  std::string tel;         // its RegSiteTel
  Period period;
  std::string declareDate; // "yyyy-mm-dd"; empty when not shown
  std::string accountant;  // at most 20 characters
  std::string corp;        // at most 20 characters
};
inline constexpr int kSignatureLength = 20;
// A new return's header: the taxpayer's name and telephone, last month's period.
DetailHeader newHeader(const Dictionaries& dictionaries, const Date& today);

// The first fault of the summary and the rows, as the operator's message;
// nullopt when the return may be saved. A row that holds anything needs its
// ID number.
std::optional<std::string> validateDetail(const GridData& summary, const GridData& detail);

// The line records of the rows with an ID number, amounts as "0.00", the rate as shown.
Rows detailRecords(const GridData& detail);
// The material: main record (today as the declare date) and line records.
MaterialContent collectMaterial(const DetailHeader& header, const GridData& summary,
                                const GridData& detail, const Date& today);
// Fills the header, summary and grid from a stored material.
void fillFromMaterial(const MaterialContent& content, DetailHeader& header, GridData& summary,
                      GridData& detail);
// Replaces the detail rows by these records (one empty row when none), in order.
void replaceRows(GridData& detail, const Rows& records);
// The form after a delete: signatures, summary and rows emptied, last month's
// period, today's declare date.
void resetDetail(DetailHeader& header, GridData& summary, GridData& detail, const Date& today);

// The index record of a save or upload.
RSimpleInfo indexEntry(const std::string& materialId, const DetailHeader& header,
                       const GridData& summary, const TaxStatus& status, const Session& session,
                       const Date& today);
// Saves the material under its index record; returns the file name. Throws
// quill::Error when it cannot be written.
std::string saveDetail(const MaterialContent& content, const RSimpleInfo& entry,
                       const Session& session);
// Deletes a stored detail return (its file and its index entry). Throws
// quill::Error when it cannot.
void deleteDetail(const std::string& materialId, const std::string& fileName,
                  const std::string& userId);

// ---- The list of this month's return.

// The detail return declared in the month of `today`, or nothing.
std::optional<RSimpleInfo> currentDetail(const Date& today, const std::string& userId);
// Its link text "yyyy年mm月" from TaxTermBegin.
std::string detailMonthText(const RSimpleInfo& entry);
// The return declared in the previous calendar month, or nothing.
std::optional<RSimpleInfo> lastMonthDetail(const Date& today, const std::string& userId);
// Why "新建" is refused, or nullopt.
std::optional<std::string> newDetailRefusal(const std::optional<RSimpleInfo>& current);
// A stored return's content; throws quill::Error naming the file.
MaterialContent readDetail(const RSimpleInfo& entry, const std::string& userId);
// Whether a return with this status opens for editing (else in the update form).
bool opensForEditing(const RSimpleInfo& entry);

// The first data row whose ID number equals `certifNo`; -1 when none.
int findPerson(const GridData& detail, const std::string& certifNo);

}  // namespace quill::persontax
