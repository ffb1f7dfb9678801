#pragma once
// A set of dictionaries complete enough for every material type to be saved.
#include "store/dictionaries.h"

namespace quill::testing {

// Every dictionary present with a version, and levy terms for the business tax
// and for returns without a tax type (as the house tax returns look them up).
inline Dictionaries completeDictionaries() {
  Dictionaries d;
  auto stamp = [](auto& list, const char* name) { list.version = RVersionRecord{name, "v1"}; };
  stamp(d.TaxpayerBasicInfoList, "TaxpayerBasicInfos");
  stamp(d.LevyAuthInfoList, "LevyAuthInfos");
  stamp(d.LevyAuthDetailList, "LevyAuthDetails");
  stamp(d.BankInfoList, "BankInfos");
  stamp(d.TaxItemList, "TaxItems");
  stamp(d.DerateTaxItemList, "DerateTaxItems");
  stamp(d.ArticleItemList, "ArticleItems");
  stamp(d.TaxCalculateFormulaList, "TaxCalculateFormulas");
  stamp(d.PubBankInfoList, "PubBankInfos");
  stamp(d.PubBankTypeList, "PubBankTypes");
  stamp(d.GbTradeList, "GbTrades");
  stamp(d.LvyCustomTermList, "LvyCustomTerms");
  stamp(d.NationSpecList, "NationSpecs");
  stamp(d.TaxTypeList, "TaxTypes");
  stamp(d.LevyTaxZBFMapList, "LevyTaxZBFMaps");
  stamp(d.ManageTradeList, "ManageTrades");
  stamp(d.RegisterationTypeList, "RegisterationTypes");
  stamp(d.SocLevyTaxZBFMapList, "SocLevyTaxZBFMaps");
  stamp(d.SocTaxpayerFlagList, "SocTaxpayerFlags");
  stamp(d.TaxpayerStatusList, "TaxpayerStatuses");
  stamp(d.TaxpayerTypeList, "TaxpayerTypes");
  stamp(d.LevyTypeList, "LevyTypes");
  d.GSTradeCodeList.records.push_back({"1", "无版本的字典"});  // a list without a version record
  RLevyAuthDetail auth;
  auth.TaxTypeCode = "03";
  auth.CostomTermCode = "M";
  d.LevyAuthDetailList.records = {auth};
  d.LvyCustomTermList.records = {
      {"1", "2007-01-01", "2007-01-31", "2007-02-15", "2007-02-20", "03", "M", ""},
      {"2", "2007-01-01", "2007-01-31", "2007-02-10", "2007-02-12", "", "", ""},
  };
  return d;
}

}  // namespace quill::testing
