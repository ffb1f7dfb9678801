#pragma once
// The social insurance return (SHB01, data class "04") apart from its window:
// the header with the levy type, the detail grid of fee types and items with
// their rates, the signature cells, validation, save and restore.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/session.h"
#include "engine/grid_table.h"
#include "store/material_types.h"

namespace quill {

inline constexpr const char* kSocialInsuranceCode = "SHB01";
inline constexpr const char* kSocialInsuranceCaption = "岚泽省社会保险费缴费申报表";

namespace social_insurance {
enum Column { kFeeType, kItem, kSocCode, kPayers, kBase, kRate, kDue, kPaid, kColumns };

// The signature cells: a label and the main-record field of the cell right of it.
struct SignatureCell {
  int row;
  int column;  // the label's column; the entry is the next one
  const char* label;
  const char* field;
};
const std::vector<SignatureCell>& signatureCells();
}  // namespace social_insurance

// The detail grid: fee type, item, social code, payers, base, rate, due, paid.
const GridDefinition& socialInsuranceGrid();

// The payment method every return is filed with ("实时扣款").
inline constexpr const char* kHandMethodCode = "01";

// The header block's values.
struct SocialHeader {
  std::string regCode;     // 管理代码
  std::string levyType;    // 缴费性质, a LevyType code
  std::string handMethod = "实时扣款";  // 缴费方式 as shown
  std::string payerName;   // 缴费人名称
  std::string bankAccount; // 银行帐号
};

// Everything a save needs from the form.
struct SocialInput {
  std::string materialId;
  std::string fileName;  // empty for a new return
  Period period;
  SocialHeader header;
  std::array<std::string, 7> signatures;  // in signatureCells() order
  const GridData* grid = nullptr;
};

// A new return's header from the session, and its period (the previous month).
SocialHeader newSocialHeader(const Session& session);
Period socialPeriod(const Date& today);

// The LevyType codes for the header's list, and the name of one ("" when unknown).
std::vector<PickEntry> levyTypeEntries(const Dictionaries& d);
std::string levyTypeName(const Dictionaries& d, const std::string& code);

// The first fault of the detail grid as the operator's message; nullopt when
// the return may be saved.
std::optional<std::string> checkSocialReturn(const GridData& grid);

// The stored content and the index record of a checked return.
MaterialContent socialContent(const SocialInput& input, const Date& today);
RSimpleInfo socialIndexEntry(const SocialInput& input, const Session& session, const Date& today);
// Saves a checked return; returns the file name. Throws quill::Error when the
// save fails (nothing is lost: the caller keeps its entries).
std::string saveSocialReturn(const SocialInput& input, const Session& session, const Date& today);

// Fills a form's values from a stored return's content.
struct SocialRestored {
  Period period;
  SocialHeader header;
  std::array<std::string, 7> signatures;
};
SocialRestored restoreSocialReturn(const MaterialContent& content, GridData& grid);

// A new return for `next` started from an earlier one: the detail grid, as
// created, takes its rows as the grid's carry says (fee types, items and
// numbers of contributors, with today's social codes and rates). Returns its
// levy type when today's dictionaries still hold it, else empty. Throws
// quill::Error when the content is no insurance return.
std::string carrySocialReturn(const MaterialContent& earlier, const Period& next,
                              const RecalcContext& context, GridData& grid);

}  // namespace quill
