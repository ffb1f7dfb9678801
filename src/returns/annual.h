#pragma once
// The enterprise income tax annual return (SB016): the main return of 83
// lines with its taxpayer block and signature area, and ten schedules on
// their own tabs. Each table is declared as sheets or growing grids of the
// engine; the return is checked, saved as eleven tables and restored here.
#include <optional>
#include <string>
#include <vector>

#include "base/session.h"
#include "engine/grid_table.h"
#include "store/doc_index.h"
#include "store/material_types.h"

namespace quill {

namespace annual {

// The grids of the return, in tab order.
enum Grid {
  kMain,                // table 1: the line grid with the signature area
  kRevenue,             // table 2
  kWages,               // table 3
  kShortInvestment,     // table 4: three grids
  kEquityInvestment,
  kDebtInvestment,
  kCost,                // table 5
  kDepreciation,        // table 6 (classes)
  kBadDebtValues,       // table 7: the upper block and two growing grids
  kBadDebtIncurred,
  kBadDebtCollected,
  kAdvertising,         // table 8 (classes) and its notes
  kAdvertisingNotes,
  kDonations,           // table 9 and its notes
  kDonationNotes,
  kLosses,              // table 10 and its note
  kLossNote,
  kTaxes,               // table 11
  kGridCount
};

// Columns of the main line grid.
namespace mainsheet {
enum Column { kSection, kLineNo, kLabel, kLabel2, kLabel3, kAmount, kColumns };
}
inline constexpr int kRateLine = 75;
inline constexpr int kPayableLine = 83;

// Column enums of the schedules the form and the tests address.
namespace revenue { enum Column { kLine, kLabel, kAmount, kColumns }; }
namespace wages { enum Column { kLine, kLabel, kPayable, kWelfare, kUnion, kEducation, kColumns }; }
namespace investment {
enum Column {
  kLine, kKind, kPlace, kShare, kInvested, kIncome, kProfit, kRate, kBefore, kAfter, kPaidTax,
  kPrice, kTransferCost, kGain, kColumns
};
}
namespace cost { enum Column { kSection, kLine, kLabel, kAmount, kColumns }; }
namespace depreciation {
enum Column {
  kLine, kClass, kLastValue, kLastDepreciation, kAddedValue, kAddedDepreciation, kRemovedValue,
  kRemovedDepreciation, kYearDepreciation, kRevalued, kManufacturing, kSelling, kAdministration,
  kConstruction, kOther, kDeductible, kClassNumber, kColumns
};
}
namespace baddebt {
enum ValueColumn { kLabel, kValue, kLabel2, kValue2, kValueColumns };
enum Column { kLine, kAmount, kDue, kReason, kDebtor, kAddress, kColumns };
}
namespace advertising {
enum Column { kLine, kClass, kPublisher, kAddress, kSpent, kDeductible, kClassNumber, kColumns };
}
namespace notes { enum Column { kCaption, kLabel, kValue, kColumns }; }
namespace donation { enum Column { kLine, kUse, kBody, kReceiver, kAmount, kColumns }; }
namespace losses {
enum Column { kYear, kResult, kMadeUp, kLeft, kThisYear, kColumns };
enum NoteColumn { kNoteCaption, kNoteValue, kNoteColumns };
inline constexpr int kTotalRow = 5;
}
namespace taxes { enum Column { kLine, kLabel, kLastYear, kDue, kPaid, kUnpaid, kColumns }; }

const GridDefinition& gridDefinition(Grid grid);

// The tabs: caption, title and the grids shown on it, top to bottom. A
// caption row of table 4 goes above its grid (one text per row).
struct Tab {
  std::string caption;
  std::string title;
  std::vector<Grid> grids;
};
const std::vector<Tab>& tabs();
// The caption rows shown above a grid (table 4's investment kinds); empty for none.
std::vector<std::string> captionRows(Grid grid);

// The taxpayer block of the main return: values by row (name, address,
// postal code, economic type, trade, bank, account).
struct Taxpayer {
  std::string name, address, postcode, economy, trade, bank, account;
};
// From the first taxpayer record and the first bank record; the economic type
// and the trade by their names in the dictionaries.
Taxpayer defaultTaxpayer(const Session& session);

// The signature cells of the main line grid: field of the main record, row
// of the line grid and column.
struct SignatureCell {
  const char* field;
  int row;
  int column;
};
const std::vector<SignatureCell>& signatureCells();
// The row of the line grid where the signature area starts (after line 83).
int signatureRow(int offset);

// The line 75 rates offered ("10" ... "33").
std::vector<PickEntry> rateEntries(const PickRequest& request);

}  // namespace annual

// Everything a check and a save need from the form.
struct AnnualInput {
  std::string materialId;
  Period period;
  std::string taxRegCode;
  annual::Taxpayer taxpayer;
  std::vector<const GridData*> grids;  // annual::kGridCount, in Grid order
};

// The checks before a save, stopping at the first fault: the signature
// entries and the main return's amounts, then that every stored row of the
// class schedules has its class. nullopt when the return may be saved.
std::optional<std::string> checkAnnual(const AnnualInput& input);

// The eleven tables of the return as the material writer takes them.
MaterialContent annualContent(const AnnualInput& input, const Date& today);
// The index record of a save (state "1" "已录入").
RSimpleInfo annualIndexEntry(const AnnualInput& input, const Session& session, const Date& today);
// Saves a checked return; returns the file name. Throws quill::Error when the
// write fails.
std::string saveAnnual(const AnnualInput& input, const Session& session, const Date& today);

// Fills the period, the taxpayer code and block, and the grids from a stored
// return. A table missing from the file leaves its grids empty.
void restoreAnnual(const MaterialContent& content, Period& period, std::string& taxRegCode,
                   annual::Taxpayer& taxpayer, std::vector<GridData*>& grids);

// A new return for `next` started from last year's: the prior-year columns
// of the schedules (schedule 11's 上年末（多）缴数 from last year's 年末未缴数)
// take last year's figures, totals recomputed. Returns the cells filled;
// throws quill::Error when the content is no annual return.
int carryAnnual(const MaterialContent& lastYear, const Period& next, const Dictionaries& dictionaries,
                std::vector<GridData*>& grids);
// Of the stored returns, newest first, the one of the year before `next`.
std::optional<RSimpleInfo> lastYearsAnnual(const InfoList& earlier, const Period& next);

}  // namespace quill
