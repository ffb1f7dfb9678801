#pragma once
// The 23 code dictionaries: one loader driven by a schema per dictionary, the
// version list, the code-to-name lookups, the selection lists of the working
// forms and the rate lookups. Their records are in base/dictionary_lists.h.
#include <optional>
#include <string>
#include <vector>

#include "base/dictionary_lists.h"

namespace quill {

// What a dictionary file looks like, for code that writes or names them.
struct DictionaryInfo {
  const char* listName;       // "TaxItemList"
  const char* file;           // "ZD_TaxItem.xml"
  bool userFile;              // in the user folder rather than xml/ZD_Pub/
  const char* recordElement;  // "TaxItem"
  std::vector<const char*> fields;  // the key attribute first, then the child elements
};
// The 23 dictionaries in the order of their version records.
const std::vector<DictionaryInfo>& dictionaryInfos();
// Where a dictionary file lives: "xml/ZD_Pub/<file>" or "xml/<user id>/<file>".
std::string dictionaryPath(const DictionaryInfo& info, const std::string& userId);

// Loads all 23 dictionaries: the user's four from the user folder, the others
// from xml/ZD_Pub/. A missing file gives an empty list; a file that cannot be
// read or parsed gives an empty list too and its error (naming the file and
// line) is added to `errors`.
Dictionaries loadDictionaries(const std::string& userId, std::vector<std::string>& errors);

// Loads one dictionary file into a list of its record type; throws quill::Error
// naming the file and line when it is malformed. A missing file gives an empty list.
template <class R>
DictList<R> loadDictionary(const std::string& path);

// ---- Code-to-name lookups: the last record with that code decides; "" when none.
std::string GetManageTrade(const Dictionaries& d, const std::string& manageCode);
std::string GetGbTrade(const Dictionaries& d, const std::string& gbTradeCode);
std::string GetRegisterationType(const Dictionaries& d, const std::string& regTypeCode);
std::string GetTaxpayerStatus(const Dictionaries& d, const std::string& statusCode);
std::string GetTaxpayerType(const Dictionaries& d, const std::string& typeCode);
std::string GetSocTaxpayerFlag(const Dictionaries& d, const std::string& flag);
std::string GetPubBankInfoName(const Dictionaries& d, const std::string& bankCode);
std::string GetPubBankTypeName(const Dictionaries& d, const std::string& bankTypeCode);
// Names for the status bar of the levy authorisation query: the first record decides.
std::string taxTypeName(const Dictionaries& d, const std::string& taxTypeCode);
std::string taxItemName(const Dictionaries& d, const std::string& taxItemCode);
std::string articleItemName(const Dictionaries& d, const std::string& articleItemCode);

// ---- Selection lists for the working forms (references into the lists).
std::vector<const RTaxItem*> listTaxItems(const Dictionaries& d, const std::string& materialType);
std::vector<const RArticleItem*> listArticleItems(const Dictionaries& d,
                                                  const std::string& materialType,
                                                  const std::string& taxItemCode);
std::vector<const RDerateTaxItem*> listDerateTaxItems(const Dictionaries& d,
                                                      const std::string& materialType);
std::vector<const RTaxType*> listSocialFeeTypes(const Dictionaries& d);
std::vector<const RArticleItem*> listSocialArticleItems(const Dictionaries& d,
                                                        const std::string& taxTypeCode);
// SocCode of the first levy authorisation of a tax type; nullopt when none.
std::optional<std::string> getSocCode(const Dictionaries& d, const std::string& taxTypeCode);
// TaxRate x 100 of the first article item with that code; nullopt when none,
// empty when its TaxRate is not a number (the caller's rules refuse it).
std::optional<std::string> getArticleItemRatePercent(const Dictionaries& d,
                                                     const std::string& articleItemCode);

// ---- Rates, for an article item's CalculateType: "1" its TaxRate x 100
// (a fraction shown in percent), "2" its TaxRate text unchanged (a fixed
// amount), "3", "5", "6" the band of TaxCalculateFormula (keyed by the article
// item code or its first four characters) holding the base amount - LevyPoint,
// amount / divisor or amount / 12 / divisor: the band's TaxRate x 100 (the
// last matching band), or for the quick deduction its QuickDeduction (the
// first matching band; "0" for types "1" and "2").
// nullopt when no article item or band matches (the caller keeps what it
// shows). Throws quill::Error when the amount, the divisor or a band value is
// not a number, or a divisor needed is zero. Computed exactly.
std::optional<std::string> getTaxRate(const Dictionaries& d, const std::string& articleItemCode,
                                      const std::string& amount, const std::string& divisor);
std::optional<std::string> getQuickDeduction(const Dictionaries& d,
                                             const std::string& articleItemCode,
                                             const std::string& amount,
                                             const std::string& divisor);
// Whether the article item is taxed by bands and the amount's base lies
// below the start of every band it has: an income under the levy point, on
// which the bands give no rate. False for an unknown item or one without
// bands. Throws as getTaxRate does.
bool belowFirstBand(const Dictionaries& d, const std::string& articleItemCode,
                    const std::string& amount, const std::string& divisor);

}  // namespace quill
