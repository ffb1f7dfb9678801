#pragma once
// The 23 code dictionaries: one loader driven by a schema per dictionary, the
// version list, the code-to-name lookups, the selection lists of the working
// forms and the rate lookups. Their records are in base/dictionary_lists.h.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Where the lists of a load came from.
struct DictionaryLoadReport {
  size_t fromCache = 0;  // taken from a folder's dictionaries.cache
  size_t parsed = 0;     // read from their XML files
};

// Loads all 23 dictionaries: the user's four from the user folder, the others
// from xml/ZD_Pub/. A missing file gives an empty list; a file that cannot be
// read or parsed gives an empty list too and its error (naming the file and
// line) is added to `errors`.
// What is read is kept in a binary cache beside the files (dictionaries.cache
// in each folder), used for a file only while the file is as it was (size,
// times, inode, version) and only when the cache reads back whole; the lists
// are the same either way.
Dictionaries loadDictionaries(const std::string& userId, std::vector<std::string>& errors,
                              DictionaryLoadReport* report = nullptr);

// Loads one dictionary file into a list of its record type; throws quill::Error
// naming the file and line when it is malformed. A missing file gives an empty list.
template <class R>
DictList<R> loadDictionary(const std::string& path);

// One list as the binary cache holds it, and back: for tests and fuzzing of
// the cache's reader. Decoding gives false (and a partial list) for bytes that
// are not one whole list of the record type's schema.
template <class R>
std::string encodeCachedList(const DictList<R>& list);
template <class R>
bool decodeCachedList(std::string_view bytes, DictList<R>& out);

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
// Whether an article item is a fixed amount (CalculateType "2"; the last
// record of the code decides, as in getTaxRate): its rate is the TaxRate
// text unchanged, an amount per unit, so its tax is units x amount and never
// divided by 100. False for an unknown code.
bool isFixedAmount(const Dictionaries& d, const std::string& articleItemCode);

// The same two lookups over an index of the article items and the bands,
// their texts parsed once: for recomputing many rows with one set of
// dictionaries, which must outlive the table and not change while it is used.
// Gives what getTaxRate and getQuickDeduction give, and throws where they throw.
class RateTable {
 public:
  explicit RateTable(const Dictionaries& d);
  ~RateTable();
  RateTable(RateTable&&) noexcept;
  RateTable(const RateTable&) = delete;
  RateTable& operator=(const RateTable&) = delete;

  std::optional<std::string> taxRate(const std::string& articleItemCode, const std::string& amount,
                                     const std::string& divisor) const;
  std::optional<std::string> quickDeduction(const std::string& articleItemCode,
                                            const std::string& amount,
                                            const std::string& divisor) const;

  struct Band;

 private:
  struct Article;
  static const std::vector<size_t>* positions(
      const std::unordered_map<std::string, std::vector<size_t>>& map, const std::string& key);
  template <class F>
  void eachArticle(const std::string& code, F&& f) const;
  template <class F>
  void eachBand(const std::string& code, F&& f) const;

  std::vector<Article> articles_;
  std::vector<Band> bands_;
  std::unordered_map<std::string, std::vector<size_t>> articlesByCode_;
  std::unordered_map<std::string, std::vector<size_t>> bandsByKey_;
};

// Whether the article item is taxed by bands and the amount's base lies
// below the start of every band it has: an income under the levy point, on
// which the bands give no rate. False for an unknown item or one without
// bands. Throws as getTaxRate does.
bool belowFirstBand(const Dictionaries& d, const std::string& articleItemCode,
                    const std::string& amount, const std::string& divisor);

}  // namespace quill
