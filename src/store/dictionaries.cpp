#include "store/dictionaries.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string_view>

#include "base/decimal.h"
#include "base/error.h"
#include "base/names.h"
#include "store/material_types.h"
#include "store/xml.h"

namespace fs = std::filesystem;

namespace quill {

namespace {

// ---- Schemas ------------------------------------------------------------------

template <class R>
struct Field {
  const char* element;
  std::string R::*member;
};

// File, record element and fields of a dictionary; the first field is the key
// attribute, the others child elements.
template <class R>
struct Schema {
  const char* listName;
  const char* file;
  bool userFile;
  const char* recordElement;
  std::vector<Field<R>> fields;
};

template <class R>
const Schema<R>& schema();

#define QUILL_FIELD(R, name) Field<R>{#name, &R::name}
#define QUILL_SCHEMA(R, list, file, user, element, ...)           \
  template <>                                                     \
  const Schema<R>& schema<R>() {                                  \
    static const Schema<R> s{list, file, user, element, {__VA_ARGS__}}; \
    return s;                                                     \
  }

#define F(name) QUILL_FIELD(RTaxpayerBasicInfo, name)
QUILL_SCHEMA(RTaxpayerBasicInfo, "TaxpayerBasicInfoList", "ZD_TaxpayerBasicInfo.xml", true,
             "TaxpayerBasicInfo", F(TaxRegCode), F(TaxpayerName), F(ShortName), F(TaxpayerOrgId),
             F(TaxpayerId), F(JurpName), F(IdTypeCode), F(JurpId), F(RegTypeCode),
             F(SubjectRelationCode), F(GbTradeCode), F(ManageCode), F(BudgetLevelCode),
             F(CantonCode), F(AccountingModeCode), F(IsSingleTax), F(EnterpriseSortCode),
             F(TownsFlag), F(PracticeDate), F(EaDate), F(TaxpayerTypeCode), F(TaxpayerStatusCode),
             F(MainBusiDesc), F(SideBusiDesc), F(EmployeeQty), F(IncomeResideCode), F(LevyCode),
             F(TaxOfficialCode), F(RegAddress), F(RegAddressPostcode), F(RegSiteTel),
             F(SocTaxpayerFlag), F(SubstituteOrg), F(InsertDeptCode), F(InsertStaffCode),
             F(AcceptDate), F(SocTaxpayerStatus), F(SocTaxpayerAppDate), F(TaxpayerVer))
#undef F
// The third field of a levy authorisation is never filled from the file.
#define F(name) QUILL_FIELD(RLevyAuthInfo, name)
QUILL_SCHEMA(RLevyAuthInfo, "LevyAuthInfoList", "ZD_LevyAuthInfo.xml", true, "LevyAuthInfo",
             F(TaxRegCode), F(TaxFileId), F(DeclareMethodCode), F(LevyMethodCode),
             F(ConsumableAmortizeCode), F(HiredArea), F(MonthHiredSum), F(HireUnitName),
             F(HireUnitTaxpayerId), F(HireUnitAdress), F(HireUnitTel), F(InsertDeptCode),
             F(InsertStaffCode), F(InsertDate), F(Version))
#undef F
#define F(name) QUILL_FIELD(RLevyAuthDetail, name)
QUILL_SCHEMA(RLevyAuthDetail, "LevyAuthDetailList", "ZD_LevyAuthDetail.xml", true,
             "LevyAuthDetail", F(LevyAuthDetailId), F(TaxRegCode), F(BudgetItemCode),
             F(TaxTypeCode), F(TaxItemCode), F(ArticleItemCode), F(CalculateTaxGist),
             F(BudgetDistrScaleCode), F(CostomTermCode), F(PayAddress), F(SuitTax), F(OrgCode),
             F(SocCode))
#undef F
#define F(name) QUILL_FIELD(RBankInfo, name)
QUILL_SCHEMA(RBankInfo, "BankInfoList", "ZD_BankInfo.xml", true, "BankInfo",
             F(TaxpayerBankInfoId), F(TaxRegCode), F(BankTypeCode), F(BankCode), F(BankAccount),
             F(BankAccountTypeCode), F(AccountStauts))
#undef F
#define F(name) QUILL_FIELD(RTaxItem, name)
QUILL_SCHEMA(RTaxItem, "TaxItemList", "ZD_TaxItem.xml", false, "TaxItem", F(TaxItemCode),
             F(TaxItemName), F(TaxTypeCode))
#undef F
#define F(name) QUILL_FIELD(RDerateTaxItem, name)
QUILL_SCHEMA(RDerateTaxItem, "DerateTaxItemList", "ZD_DerateTaxItem.xml", false,
             "DerateTaxItem", F(DerateTaxItemCode), F(DerateTaxItemName), F(PurviewClass),
             F(TaxTypeCode), F(DerateReasonCode))
#undef F
#define F(name) QUILL_FIELD(RArticleItem, name)
QUILL_SCHEMA(RArticleItem, "ArticleItemList", "ZD_ArticleItem.xml", false, "ArticleItem",
             F(ArticleItemCode), F(ArticleItemName), F(TaxItemCode), F(TaxRate), F(CalculateType),
             F(BudgetItemCode))
#undef F
#define F(name) QUILL_FIELD(RTaxCalculateFormula, name)
QUILL_SCHEMA(RTaxCalculateFormula, "TaxCalculateFormulaList", "ZD_TaxCalculateFormula.xml", false,
             "TaxCalculateFormula", F(NumId), F(TaxItemCode), F(LevelNum), F(LevyPoint),
             F(LevelStart), F(LevelEnd), F(TaxRate), F(QuickDeduction), F(ExemptRate))
#undef F
#define F(name) QUILL_FIELD(RPubBankInfo, name)
QUILL_SCHEMA(RPubBankInfo, "PubBankInfoList", "ZD_PubBankInfo.xml", false, "BankInfo",
             F(BankCode), F(BankName), F(BankTypeCode))
#undef F
#define F(name) QUILL_FIELD(RPubBankType, name)
QUILL_SCHEMA(RPubBankType, "PubBankTypeList", "ZD_PubBankType.xml", false, "BankType",
             F(BankTypeCode), F(BankTypeName))
#undef F
#define F(name) QUILL_FIELD(RGbTrade, name)
QUILL_SCHEMA(RGbTrade, "GbTradeList", "ZD_GbTrade.xml", false, "GbTrade", F(GbTradeCode),
             F(GbTradeName))
#undef F
#define F(name) QUILL_FIELD(RLvyCustomTerm, name)
QUILL_SCHEMA(RLvyCustomTerm, "LvyCustomTermList", "ZD_LvyCustomTerm.xml", false, "LvyCustomTerm",
             F(NumId), F(TaxTermStart), F(TaxTermEnd), F(LvyTermDate), F(CustomTermDate),
             F(TaxTypeCode), F(LvyCustomTermCode), F(OrgDeptCode))
#undef F
#define F(name) QUILL_FIELD(RNationSpec, name)
QUILL_SCHEMA(RNationSpec, "NationSpecList", "ZD_NationSpec.xml", false, "NationSpec",
             F(NationCode), F(NationName), F(NationNamePre))
#undef F
#define F(name) QUILL_FIELD(RTaxType, name)
QUILL_SCHEMA(RTaxType, "TaxTypeList", "ZD_TaxType.xml", false, "TaxType", F(TaxTypeCode),
             F(TaxTypeName), F(TaxTypeShortName), F(FundTaxFlag), F(FiscFlag))
#undef F
#define F(name) QUILL_FIELD(RLevyTaxZBFMap, name)
QUILL_SCHEMA(RLevyTaxZBFMap, "LevyTaxZBFMapList", "ZD_LevyTaxZBFMap.xml", false, "LevyTaxZBFMap",
             F(LevyTaxZbfMapId), F(TaxTypeCode), F(TaxItemCode), F(ArticleItemCode), F(ZbfType))
#undef F
#define F(name) QUILL_FIELD(RManageTrade, name)
QUILL_SCHEMA(RManageTrade, "ManageTradeList", "ZD_ManageTrade.xml", false, "ManageTrade",
             F(ManageCode), F(GbTradeCode), F(ManageTradeName))
#undef F
#define F(name) QUILL_FIELD(RRegisterationType, name)
QUILL_SCHEMA(RRegisterationType, "RegisterationTypeList", "ZD_RegisterationType.xml", false,
             "RegisterationType", F(RegTypeCode), F(RegTypeName), F(EconomyKindCode))
#undef F
#define F(name) QUILL_FIELD(RSocLevyTaxZBFMap, name)
QUILL_SCHEMA(RSocLevyTaxZBFMap, "SocLevyTaxZBFMapList", "ZD_SocLevyTaxZBFMap.xml", false,
             "SocLevyTaxZBFMap", F(LevyTaxZbfMapId), F(TaxTypeCode), F(ArticleItemPre),
             F(ArticleItemCode), F(ZbfType))
#undef F
#define F(name) QUILL_FIELD(RSocTaxpayerFlag, name)
QUILL_SCHEMA(RSocTaxpayerFlag, "SocTaxpayerFlagList", "ZD_SocTaxpayerFlag.xml", false,
             "SocTaxpayerFlag", F(SocTaxpayerFlag), F(SocTaxpayerName))
#undef F
#define F(name) QUILL_FIELD(RTaxpayerStatus, name)
QUILL_SCHEMA(RTaxpayerStatus, "TaxpayerStatusList", "ZD_TaxpayerStatus.xml", false,
             "TaxpayerStatus", F(TaxpayerStatusCode), F(TaxpayerStatusName))
#undef F
#define F(name) QUILL_FIELD(RTaxpayerType, name)
QUILL_SCHEMA(RTaxpayerType, "TaxpayerTypeList", "ZD_TaxpayerType.xml", false, "TaxpayerType",
             F(TaxpayerTypeCode), F(TaxpayerTypeName))
#undef F
#define F(name) QUILL_FIELD(RLevyType, name)
QUILL_SCHEMA(RLevyType, "LevyTypeList", "ZD_LevyType.xml", false, "LevyType", F(LevyTypeCode),
             F(LevyTypeName))
#undef F
#define F(name) QUILL_FIELD(RGSTradeCode, name)
QUILL_SCHEMA(RGSTradeCode, "GSTradeCodeList", "ZD_GSTradeCode.xml", false, "GSTradeCode",
             F(GsTradeCode), F(GsTradeName))
#undef F
#undef QUILL_SCHEMA
#undef QUILL_FIELD

// Calls f(schema, list) for the 23 lists in the order of their version records.
template <class D, class Fn>
void forEachList(D& d, Fn&& f) {
  auto call = [&](auto& list) {
    using R = typename std::remove_cvref_t<decltype(list)>::value_type;
    f(schema<R>(), list);
  };
  call(d.TaxpayerBasicInfoList);
  call(d.LevyAuthInfoList);
  call(d.LevyAuthDetailList);
  call(d.BankInfoList);
  call(d.TaxItemList);
  call(d.DerateTaxItemList);
  call(d.ArticleItemList);
  call(d.TaxCalculateFormulaList);
  call(d.PubBankInfoList);
  call(d.PubBankTypeList);
  call(d.GbTradeList);
  call(d.LvyCustomTermList);
  call(d.NationSpecList);
  call(d.TaxTypeList);
  call(d.LevyTaxZBFMapList);
  call(d.ManageTradeList);
  call(d.RegisterationTypeList);
  call(d.SocLevyTaxZBFMapList);
  call(d.SocTaxpayerFlagList);
  call(d.TaxpayerStatusList);
  call(d.TaxpayerTypeList);
  call(d.LevyTypeList);
  call(d.GSTradeCodeList);
}

}  // namespace

template <class R>
DictList<R> loadDictionary(const std::string& path) {
  DictList<R> out;
  std::error_code ec;
  if (!fs::exists(path, ec)) return out;

  const Schema<R>& s = schema<R>();
  const std::vector<Field<R>>& fields = s.fields;
  xml::Reader r(path);
  bool have = r.read();
  while (have && !r.isStartElement()) have = r.read();
  if (!have) return out;
  const std::string root(r.name());
  if (r.isEmptyElement()) return out;

  have = r.read();
  while (have) {
    if (!(r.isStartElement() && r.depth() == 1)) {
      have = r.read();
      continue;
    }
    const std::string_view name = r.name();
    if (name == "version") {
      std::string version = r.elementText();
      if (!out.version) out.version = RVersionRecord{root, std::move(version)};
      have = r.read();
    } else if (name == s.recordElement) {
      R& rec = out.records.emplace_back();
      rec.*fields[0].member = r.attribute(fields[0].element);
      if (!r.isEmptyElement()) {
        // Fields usually come in schema order: try the next one first.
        size_t next = 1;
        uint64_t seen = 0;
        std::string* field = nullptr;
        while ((have = r.read())) {
          const int depth = r.depth();
          if (r.isStartElement() && depth == 2) {
            field = nullptr;
            const std::string_view child = r.name();
            size_t i = next < fields.size() && child == fields[next].element ? next : 0;
            if (i == 0)
              for (size_t k = 1; k < fields.size(); ++k)
                if (child == fields[k].element) {
                  i = k;
                  break;
                }
            // The first child of a name gives the field; a repeated one is ignored.
            if (i != 0 && !(seen & (uint64_t{1} << i))) {
              seen |= uint64_t{1} << i;
              field = &(rec.*fields[i].member);
              next = i + 1;
            }
          } else if (r.isText() && depth == 3) {
            if (field) field->append(r.value());
          } else if (r.isEndElement()) {
            if (depth == 1) break;
            if (depth == 2) field = nullptr;
          }
        }
      }
      have = have && r.read();
    } else {
      have = r.skip();
    }
  }
  return out;
}

// The loader exists for exactly the 23 record types.
#define QUILL_INSTANTIATE(R) template DictList<R> loadDictionary<R>(const std::string&);
QUILL_INSTANTIATE(RTaxpayerBasicInfo)
QUILL_INSTANTIATE(RLevyAuthInfo)
QUILL_INSTANTIATE(RLevyAuthDetail)
QUILL_INSTANTIATE(RBankInfo)
QUILL_INSTANTIATE(RTaxItem)
QUILL_INSTANTIATE(RDerateTaxItem)
QUILL_INSTANTIATE(RArticleItem)
QUILL_INSTANTIATE(RTaxCalculateFormula)
QUILL_INSTANTIATE(RPubBankInfo)
QUILL_INSTANTIATE(RPubBankType)
QUILL_INSTANTIATE(RGbTrade)
QUILL_INSTANTIATE(RLvyCustomTerm)
QUILL_INSTANTIATE(RNationSpec)
QUILL_INSTANTIATE(RTaxType)
QUILL_INSTANTIATE(RLevyTaxZBFMap)
QUILL_INSTANTIATE(RManageTrade)
QUILL_INSTANTIATE(RRegisterationType)
QUILL_INSTANTIATE(RSocLevyTaxZBFMap)
QUILL_INSTANTIATE(RSocTaxpayerFlag)
QUILL_INSTANTIATE(RTaxpayerStatus)
QUILL_INSTANTIATE(RTaxpayerType)
QUILL_INSTANTIATE(RLevyType)
QUILL_INSTANTIATE(RGSTradeCode)
#undef QUILL_INSTANTIATE

const std::vector<DictionaryInfo>& dictionaryInfos() {
  static const std::vector<DictionaryInfo> infos = [] {
    std::vector<DictionaryInfo> out;
    const Dictionaries none;
    forEachList(none, [&](const auto& s, const auto&) {
      DictionaryInfo info{s.listName, s.file, s.userFile, s.recordElement, {}};
      for (const auto& f : s.fields) info.fields.push_back(f.element);
      out.push_back(std::move(info));
    });
    return out;
  }();
  return infos;
}

std::string dictionaryPath(const DictionaryInfo& info, const std::string& userId) {
  return info.userFile ? userFolder(userId) + info.file : std::string("xml/ZD_Pub/") + info.file;
}

Dictionaries loadDictionaries(const std::string& userId, std::vector<std::string>& errors) {
  Dictionaries d;
  std::string folder;
  try {
    folder = userFolder(userId);
  } catch (const std::exception& e) {
    errors.push_back(e.what());  // the user's own dictionaries stay empty
  }
  forEachList(d, [&](const auto& s, auto& list) {
    using R = typename std::remove_cvref_t<decltype(list)>::value_type;
    if (s.userFile && folder.empty()) return;
    const std::string path = (s.userFile ? folder : std::string("xml/ZD_Pub/")) + s.file;
    try {
      list = loadDictionary<R>(path);
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  });
  return d;
}

bool Dictionaries::complete() const {
  bool all = true;
  forEachList(*this, [&](const auto&, const auto& list) { all = all && !list.empty(); });
  return all;
}

std::vector<RVersionRecord> Dictionaries::versions() const {
  std::vector<RVersionRecord> out;
  forEachList(*this, [&](const auto&, const auto& list) {
    out.push_back(list.version.value_or(RVersionRecord{}));
  });
  return out;
}

// ---- Lookups ------------------------------------------------------------------

namespace {

// The named field of the last record whose key equals the code; "" when none.
template <class R>
std::string lastName(const DictList<R>& list, std::string R::*key, std::string R::*name,
                     const std::string& code) {
  std::string out;
  for (const R& r : list.records)
    if (r.*key == code) out = r.*name;
  return out;
}

// The named field of the first record whose key equals the code; "" when none.
template <class R>
std::string firstName(const DictList<R>& list, std::string R::*key, std::string R::*name,
                      const std::string& code) {
  for (const R& r : list.records)
    if (r.*key == code) return r.*name;
  return {};
}

}  // namespace

std::string GetManageTrade(const Dictionaries& d, const std::string& code) {
  return lastName(d.ManageTradeList, &RManageTrade::ManageCode, &RManageTrade::ManageTradeName, code);
}
std::string GetGbTrade(const Dictionaries& d, const std::string& code) {
  return lastName(d.GbTradeList, &RGbTrade::GbTradeCode, &RGbTrade::GbTradeName, code);
}
std::string GetRegisterationType(const Dictionaries& d, const std::string& code) {
  return lastName(d.RegisterationTypeList, &RRegisterationType::RegTypeCode,
                  &RRegisterationType::RegTypeName, code);
}
std::string GetTaxpayerStatus(const Dictionaries& d, const std::string& code) {
  return lastName(d.TaxpayerStatusList, &RTaxpayerStatus::TaxpayerStatusCode,
                  &RTaxpayerStatus::TaxpayerStatusName, code);
}
std::string GetTaxpayerType(const Dictionaries& d, const std::string& code) {
  return lastName(d.TaxpayerTypeList, &RTaxpayerType::TaxpayerTypeCode,
                  &RTaxpayerType::TaxpayerTypeName, code);
}
std::string GetSocTaxpayerFlag(const Dictionaries& d, const std::string& code) {
  return lastName(d.SocTaxpayerFlagList, &RSocTaxpayerFlag::SocTaxpayerFlag,
                  &RSocTaxpayerFlag::SocTaxpayerName, code);
}
std::string GetPubBankInfoName(const Dictionaries& d, const std::string& code) {
  return lastName(d.PubBankInfoList, &RPubBankInfo::BankCode, &RPubBankInfo::BankName, code);
}
std::string GetPubBankTypeName(const Dictionaries& d, const std::string& code) {
  return lastName(d.PubBankTypeList, &RPubBankType::BankTypeCode, &RPubBankType::BankTypeName,
                  code);
}
std::string taxTypeName(const Dictionaries& d, const std::string& code) {
  return firstName(d.TaxTypeList, &RTaxType::TaxTypeCode, &RTaxType::TaxTypeName, code);
}
std::string taxItemName(const Dictionaries& d, const std::string& code) {
  return firstName(d.TaxItemList, &RTaxItem::TaxItemCode, &RTaxItem::TaxItemName, code);
}
std::string articleItemName(const Dictionaries& d, const std::string& code) {
  return firstName(d.ArticleItemList, &RArticleItem::ArticleItemCode,
                   &RArticleItem::ArticleItemName, code);
}

// ---- Selection lists ----------------------------------------------------------

std::vector<const RTaxItem*> listTaxItems(const Dictionaries& d, const std::string& materialType) {
  // Only the business and stamp tax returns choose tax items by their tax type.
  const std::string taxType =
      (materialType == "SB001" || materialType == "SB004") ? taxTypeOf(materialType) : "";
  std::set<std::string> excluded;
  for (const RLevyTaxZBFMap& m : d.LevyTaxZBFMapList.records) excluded.insert(m.TaxItemCode);
  std::vector<const RTaxItem*> out;
  for (const RTaxItem& t : d.TaxItemList.records)
    if (t.TaxTypeCode == taxType && !excluded.count(t.TaxItemCode)) out.push_back(&t);
  return out;
}

std::vector<const RArticleItem*> listArticleItems(const Dictionaries& d,
                                                  const std::string& materialType,
                                                  const std::string& taxItemCode) {
  std::vector<const RArticleItem*> out;
  const std::string fixed = fixedArticleItemOf(materialType);
  if (!fixed.empty()) {
    for (const RArticleItem& a : d.ArticleItemList.records)
      if (a.ArticleItemCode == fixed) out.push_back(&a);
    return out;
  }
  std::set<std::string> excluded;
  for (const RLevyTaxZBFMap& m : d.LevyTaxZBFMapList.records) excluded.insert(m.ArticleItemCode);
  const std::string taxType = taxTypeOf(materialType);
  for (const RArticleItem& a : d.ArticleItemList.records) {
    bool matches = taxItemCode.empty() ? a.TaxItemCode.starts_with(taxType)
                                       : a.TaxItemCode == taxItemCode;
    if (matches && !excluded.count(a.ArticleItemCode)) out.push_back(&a);
  }
  return out;
}

std::vector<const RDerateTaxItem*> listDerateTaxItems(const Dictionaries& d,
                                                      const std::string& materialType) {
  const std::string taxType = materialType == "SB005" ? "" : taxTypeOf(materialType);
  std::vector<const RDerateTaxItem*> out;
  for (const RDerateTaxItem& r : d.DerateTaxItemList.records)
    if (r.TaxTypeCode == taxType) out.push_back(&r);
  return out;
}

std::vector<const RTaxType*> listSocialFeeTypes(const Dictionaries& d) {
  std::set<std::string> authorised;
  for (const RLevyAuthDetail& a : d.LevyAuthDetailList.records) authorised.insert(a.TaxTypeCode);
  std::vector<const RTaxType*> out;
  for (const RTaxType& t : d.TaxTypeList.records)
    if (t.FundTaxFlag == "4" && authorised.count(t.TaxTypeCode)) out.push_back(&t);
  return out;
}

std::vector<const RArticleItem*> listSocialArticleItems(const Dictionaries& d,
                                                        const std::string& taxTypeCode) {
  std::set<std::string> excluded;
  for (const RSocLevyTaxZBFMap& m : d.SocLevyTaxZBFMapList.records)
    excluded.insert(m.ArticleItemCode);
  std::vector<const RArticleItem*> out;
  for (const RArticleItem& a : d.ArticleItemList.records)
    if (a.TaxItemCode.starts_with(taxTypeCode) && !excluded.count(a.ArticleItemCode))
      out.push_back(&a);
  return out;
}

std::optional<std::string> getSocCode(const Dictionaries& d, const std::string& taxTypeCode) {
  for (const RLevyAuthDetail& a : d.LevyAuthDetailList.records)
    if (a.TaxTypeCode == taxTypeCode) return a.SocCode;
  return std::nullopt;
}

std::optional<std::string> getArticleItemRatePercent(const Dictionaries& d,
                                                     const std::string& articleItemCode) {
  for (const RArticleItem& a : d.ArticleItemList.records)
    if (a.ArticleItemCode == articleItemCode)
      return isNumber(a.TaxRate) ? numberText(parseNumber(a.TaxRate) * 100) : std::string();
  return std::nullopt;
}

// ---- Rates --------------------------------------------------------------------

namespace {

// The bands of an article item: those keyed by its code or its first four characters.
bool bandApplies(const RTaxCalculateFormula& f, const std::string& articleItemCode) {
  return f.TaxItemCode == articleItemCode || f.TaxItemCode == articleItemCode.substr(0, 4);
}

bool bandedType(const std::string& calculateType) {
  return calculateType == "3" || calculateType == "5" || calculateType == "6";
}

// The amount a band compares under a banded calculate type.
mpq_class bandBase(const RTaxCalculateFormula& f, const std::string& calculateType,
                   const std::string& amountText, const std::string& divisorText) {
  const mpq_class amount = parseNumber(amountText);
  const mpq_class divisor = parseNumber(divisorText);
  if (calculateType == "3") return amount - parseNumber(f.LevyPoint);
  if (divisor == 0) throw Error("计算税率时除数不能为零");
  return calculateType == "5" ? mpq_class(amount / divisor) : mpq_class(amount / 12 / divisor);
}

// Whether a band holds the amount under an article item's calculate type.
bool bandMatches(const RTaxCalculateFormula& f, const std::string& calculateType,
                 const std::string& amountText, const std::string& divisorText) {
  if (!bandedType(calculateType)) return false;
  const mpq_class base = bandBase(f, calculateType, amountText, divisorText);
  return parseNumber(f.LevelStart) <= base && base < parseNumber(f.LevelEnd);
}

}  // namespace

std::optional<std::string> getTaxRate(const Dictionaries& d, const std::string& articleItemCode,
                                      const std::string& amount, const std::string& divisor) {
  std::optional<std::string> rate;
  for (const RArticleItem& a : d.ArticleItemList.records) {
    if (a.ArticleItemCode != articleItemCode) continue;
    if (a.CalculateType == "1") {
      rate = numberText(parseNumber(a.TaxRate) * 100);
    } else if (a.CalculateType == "2") {
      rate = a.TaxRate;
    } else {
      for (const RTaxCalculateFormula& f : d.TaxCalculateFormulaList.records)
        if (bandApplies(f, articleItemCode) && bandMatches(f, a.CalculateType, amount, divisor))
          rate = numberText(parseNumber(f.TaxRate) * 100);
    }
  }
  return rate;
}

std::optional<std::string> getQuickDeduction(const Dictionaries& d,
                                             const std::string& articleItemCode,
                                             const std::string& amount,
                                             const std::string& divisor) {
  for (const RArticleItem& a : d.ArticleItemList.records) {
    if (a.ArticleItemCode != articleItemCode) continue;
    if (a.CalculateType == "1" || a.CalculateType == "2") return "0";
    for (const RTaxCalculateFormula& f : d.TaxCalculateFormulaList.records)
      if (bandApplies(f, articleItemCode) && bandMatches(f, a.CalculateType, amount, divisor))
        return f.QuickDeduction;
    return std::nullopt;
  }
  return std::nullopt;
}

bool belowFirstBand(const Dictionaries& d, const std::string& articleItemCode,
                    const std::string& amount, const std::string& divisor) {
  for (const RArticleItem& a : d.ArticleItemList.records) {
    if (a.ArticleItemCode != articleItemCode) continue;
    if (!bandedType(a.CalculateType)) return false;
    bool banded = false;
    for (const RTaxCalculateFormula& f : d.TaxCalculateFormulaList.records) {
      if (!bandApplies(f, articleItemCode)) continue;
      if (bandBase(f, a.CalculateType, amount, divisor) >= parseNumber(f.LevelStart)) return false;
      banded = true;
    }
    return banded;
  }
  return false;
}

}  // namespace quill
