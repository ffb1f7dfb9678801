#pragma once
// What the three registration queries show: the identity, registration,
// levy authorisation and bank grids as rows of texts, and the status-bar
// text for a clicked authorisation cell. The forms only display these.
#include <cstddef>
#include <string>
#include <vector>

#include "base/dates.h"

namespace quill {

struct Dictionaries;

using TextRow = std::vector<std::string>;
using TextTable = std::vector<TextRow>;

// Label and value: the taxpayer's management code, name and registered
// address. The taxpayer is the first record of TaxpayerBasicInfoList.
TextTable identityRows(const Dictionaries& d, const std::string& taxRegCode);

// Five rows of label, value, label, value. The last row holds the opening
// date (first ten characters) in column 1; columns 2 and 3 are empty and are
// covered by that date's merged cell.
TextTable registrationRows(const Dictionaries& d);

// Columns of the levy authorisation grid.
enum AuthColumn : int {
  kAuthNumber = 0,
  kAuthTaxType,
  kAuthTaxItem,
  kAuthArticleItem,
  kAuthSuitTax,
  kAuthDeclareTerm,
  kAuthColumnCount
};

// Row 0 is the heading; then one row per LevyAuthDetailList record in order,
// numbered from 1, with the filing deadline of its tax type for the month of
// `today`.
TextTable authorisationRows(const Dictionaries& d, const Date& today);

// The status-bar text after a click on an authorisation cell: the name of the
// tax type, tax item or article item the cell holds; empty for any other
// column, an empty cell or a code without a name.
std::string authorisationStatus(const Dictionaries& d, int column, const std::string& cellText);

// Height in pixels of the authorisation grid: its rows are the records plus a
// heading and a footer row; up to five rows it fits them exactly (with its
// two-pixel frame), beyond that it is 130 and scrolls.
int authorisationGridHeight(std::size_t recordCount, int rowHeight);

// Label and value: account number, bank name and bank type. The bank is the
// first record of BankInfoList.
TextTable bankRows(const Dictionaries& d);

}  // namespace quill
