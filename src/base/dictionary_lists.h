#pragma once
// The records of the 23 code dictionaries and the lists the session holds
// them in. Plain data: loading, the file schemas and the lookups are in
// store/dictionaries.h.
#include <optional>
#include <string>
#include <vector>

namespace quill {

// Item 0 of a dictionary: the root element's name and the version text.
struct RVersionRecord {
  std::string Name;
  std::string Version;
  friend bool operator==(const RVersionRecord&, const RVersionRecord&) = default;
};

// Records: the first field is the record element's key attribute, the others
// its child elements. All fields are text.
struct RTaxpayerBasicInfo {
  std::string TaxRegCode, TaxpayerName, ShortName, TaxpayerOrgId, TaxpayerId, JurpName, IdTypeCode,
      JurpId, RegTypeCode, SubjectRelationCode, GbTradeCode, ManageCode, BudgetLevelCode, CantonCode,
      AccountingModeCode, IsSingleTax, EnterpriseSortCode, TownsFlag, PracticeDate, EaDate,
      TaxpayerTypeCode, TaxpayerStatusCode, MainBusiDesc, SideBusiDesc, EmployeeQty,
      IncomeResideCode, LevyCode, TaxOfficialCode, RegAddress, RegAddressPostcode, RegSiteTel,
      SocTaxpayerFlag, SubstituteOrg, InsertDeptCode, InsertStaffCode, AcceptDate,
      SocTaxpayerStatus, SocTaxpayerAppDate, TaxpayerVer;
};
struct RLevyAuthInfo {
  // Reserved is a field that no file fills.
  std::string TaxRegCode, TaxFileId, Reserved, DeclareMethodCode, LevyMethodCode,
      ConsumableAmortizeCode, HiredArea, MonthHiredSum, HireUnitName, HireUnitTaxpayerId,
      HireUnitAdress, HireUnitTel, InsertDeptCode, InsertStaffCode, InsertDate, Version;
};
struct RLevyAuthDetail {
  std::string LevyAuthDetailId, TaxRegCode, BudgetItemCode, TaxTypeCode, TaxItemCode,
      ArticleItemCode, CalculateTaxGist, BudgetDistrScaleCode, CostomTermCode, PayAddress, SuitTax,
      OrgCode, SocCode;
};
struct RBankInfo {
  std::string TaxpayerBankInfoId, TaxRegCode, BankTypeCode, BankCode, BankAccount,
      BankAccountTypeCode, AccountStauts;
};
struct RTaxItem {
  std::string TaxItemCode, TaxItemName, TaxTypeCode;
};
struct RDerateTaxItem {
  std::string DerateTaxItemCode, DerateTaxItemName, PurviewClass, TaxTypeCode, DerateReasonCode;
};
struct RArticleItem {
  std::string ArticleItemCode, ArticleItemName, TaxItemCode, TaxRate, CalculateType, BudgetItemCode;
};
struct RTaxCalculateFormula {
  std::string NumId, TaxItemCode, LevelNum, LevyPoint, LevelStart, LevelEnd, TaxRate,
      QuickDeduction, ExemptRate;
};
struct RPubBankInfo {
  std::string BankCode, BankName, BankTypeCode;
};
struct RPubBankType {
  std::string BankTypeCode, BankTypeName;
};
struct RGbTrade {
  std::string GbTradeCode, GbTradeName;
};
struct RLvyCustomTerm {
  std::string NumId, TaxTermStart, TaxTermEnd, LvyTermDate, CustomTermDate, TaxTypeCode,
      LvyCustomTermCode, OrgDeptCode;
};
struct RNationSpec {
  std::string NationCode, NationName, NationNamePre;
};
struct RTaxType {
  std::string TaxTypeCode, TaxTypeName, TaxTypeShortName, FundTaxFlag, FiscFlag;
};
struct RLevyTaxZBFMap {
  std::string LevyTaxZbfMapId, TaxTypeCode, TaxItemCode, ArticleItemCode, ZbfType;
};
struct RManageTrade {
  std::string ManageCode, GbTradeCode, ManageTradeName;
};
struct RRegisterationType {
  std::string RegTypeCode, RegTypeName, EconomyKindCode;
};
struct RSocLevyTaxZBFMap {
  std::string LevyTaxZbfMapId, TaxTypeCode, ArticleItemPre, ArticleItemCode, ZbfType;
};
struct RSocTaxpayerFlag {
  std::string SocTaxpayerFlag, SocTaxpayerName;
};
struct RTaxpayerStatus {
  std::string TaxpayerStatusCode, TaxpayerStatusName;
};
struct RTaxpayerType {
  std::string TaxpayerTypeCode, TaxpayerTypeName;
};
struct RLevyType {
  std::string LevyTypeCode, LevyTypeName;
};
struct RGSTradeCode {
  std::string GsTradeCode, GsTradeName;
};

// One loaded dictionary. The version record is kept apart from the records,
// so a file without a version element loses none of its records to lookups.
template <class R>
struct DictList {
  using value_type = R;
  std::optional<RVersionRecord> version;
  std::vector<R> records;
  // An empty list: the file is missing, or holds neither version nor record.
  bool empty() const { return !version && records.empty(); }
  // The first record (the taxpayer, the bank account), or nullptr.
  const R* first() const { return records.empty() ? nullptr : &records.front(); }
};

// The 23 lists, in the order of their version records.
struct Dictionaries {
  DictList<RTaxpayerBasicInfo> TaxpayerBasicInfoList;
  DictList<RLevyAuthInfo> LevyAuthInfoList;
  DictList<RLevyAuthDetail> LevyAuthDetailList;
  DictList<RBankInfo> BankInfoList;
  DictList<RTaxItem> TaxItemList;
  DictList<RDerateTaxItem> DerateTaxItemList;
  DictList<RArticleItem> ArticleItemList;
  DictList<RTaxCalculateFormula> TaxCalculateFormulaList;
  DictList<RPubBankInfo> PubBankInfoList;
  DictList<RPubBankType> PubBankTypeList;
  DictList<RGbTrade> GbTradeList;
  DictList<RLvyCustomTerm> LvyCustomTermList;
  DictList<RNationSpec> NationSpecList;
  DictList<RTaxType> TaxTypeList;
  DictList<RLevyTaxZBFMap> LevyTaxZBFMapList;
  DictList<RManageTrade> ManageTradeList;
  DictList<RRegisterationType> RegisterationTypeList;
  DictList<RSocLevyTaxZBFMap> SocLevyTaxZBFMapList;
  DictList<RSocTaxpayerFlag> SocTaxpayerFlagList;
  DictList<RTaxpayerStatus> TaxpayerStatusList;
  DictList<RTaxpayerType> TaxpayerTypeList;
  DictList<RLevyType> LevyTypeList;
  DictList<RGSTradeCode> GSTradeCodeList;

  // These two walk the lists through the schema table, so they are defined
  // with it in store/dictionaries.cpp.
  // True when every list holds at least one entry.
  bool complete() const;
  // The 23 version records in order; an empty record for a list without one.
  std::vector<RVersionRecord> versions() const;
};

}  // namespace quill
