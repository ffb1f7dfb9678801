/*
 * Produces material files and their texts for the server benchmarks: dictionaries with the version
 * records the writer needs, index entries with every field filled, returns and person lists of a
 * chosen size, and saved texts read back from disk. savedText writes through saveMaterial and
 * reads the file from the user's folder, so that folder must already hold an index. returnRowsFor
 * builds on savedText, saving trial returns to find the row count that fits a byte budget.
 * monthBegin gives each material its own period so that entries differ.
 */
#include "sample_materials.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "base/dates.h"
#include "base/names.h"
#include "server/commands.h"
#include "store/guid.h"

namespace quill::bench {

Dictionaries versionedDictionaries() {
  Dictionaries d;
  // Each list needs a version record, named after its file ("ZD_TaxItem.xml": "TaxItem").
  std::optional<RVersionRecord>* versions[] = {
      &d.TaxpayerBasicInfoList.version, &d.LevyAuthInfoList.version,   &d.LevyAuthDetailList.version,
      &d.BankInfoList.version,          &d.TaxItemList.version,        &d.DerateTaxItemList.version,
      &d.ArticleItemList.version,       &d.TaxCalculateFormulaList.version,
      &d.PubBankInfoList.version,       &d.PubBankTypeList.version,    &d.GbTradeList.version,
      &d.LvyCustomTermList.version,     &d.NationSpecList.version,     &d.TaxTypeList.version,
      &d.LevyTaxZBFMapList.version,     &d.ManageTradeList.version,    &d.RegisterationTypeList.version,
      &d.SocLevyTaxZBFMapList.version,  &d.SocTaxpayerFlagList.version, &d.TaxpayerStatusList.version,
      &d.TaxpayerTypeList.version,      &d.LevyTypeList.version,       &d.GSTradeCodeList.version};
  static_assert(std::size(versions) == 23);
  // Bounded by both counts; the pairing relies on versions listing the lists in the same order as
  // dictionaryInfos.
  for (size_t i = 0; i < dictionaryInfos().size() && i < std::size(versions); ++i) {
    // substr(3) drops the three-character prefix, and the next line drops the four-character
    // extension.
    const std::string name = std::string(dictionaryInfos()[i].file).substr(3);
    *versions[i] = RVersionRecord{name.substr(0, name.size() - 4), "20261101.1"};
  }
  return d;
}

RSimpleInfo sampleEntry(const std::string& userId, const char* dataClass, const char* type,
                        const std::string& termBegin) {
  // termBegin must parse as a date, since the optional result is used without a check.
  const Date begin = *parseIsoDate(termBegin);
  RSimpleInfo i;
  i.MaterialId = newMaterialId();
  i.DataClassCode = dataClass;
  i.MaterialTypeCode = type;
  i.MaterialTypeName = std::string(type) == "GS001" ? "个人所得税代扣代缴明细信息查询"
                                                    : "营业税纳税解缴申报表";
  i.TaxTermBegin = termBegin;
  i.TaxTermEnd = isoText(lastDayOfMonth(begin));
  i.TaxFinal = "123456.78";
  i.TaxStutasCode = "2";
  i.TaxStutasName = "已上传";
  i.UserId = userId;
  i.BankCode = "102290002016";
  i.BankAccount = "1001234509876543210";
  // The declaration falls on the 10th of the month after the period ends, and a December period
  // rolls into January of the next year.
  Date declare = lastDayOfMonth(begin);
  declare = Date{declare.month == 12 ? declare.year + 1 : declare.year,
                 declare.month == 12 ? 1 : declare.month + 1, 10};
  i.DeclareDate = isoText(declare);
  i.OccurTime = i.DeclareDate;
  return i;
}

std::string monthBegin(int i) {
  char buf[16];
  // The year is taken modulo 20, so months wrap after 240: i = 13 gives year 2001, month 02, and i
  // = 240 gives year 2000, month 01 again.
  std::snprintf(buf, sizeof buf, "%04d-%02d-01", 2000 + (i / 12) % 20, 1 + i % 12);
  return buf;
}

MaterialVO materialVOOf(const RSimpleInfo& e) {
  MaterialVO v;
  v.materialId = e.MaterialId;
  v.dataClassCode = e.DataClassCode;
  v.materialTypeCode = e.MaterialTypeCode;
  v.materialTypeName = e.MaterialTypeName;
  v.fileName = e.FileName;
  v.taxTermBegin = e.TaxTermBegin;
  v.taxTermEnd = e.TaxTermEnd;
  v.taxFinal = e.TaxFinal;
  v.taxStutasCode = e.TaxStutasCode;
  v.taxStutasName = e.TaxStutasName;
  v.userId = e.UserId;
  v.bankCode = e.BankCode;
  v.bankAccount = e.BankAccount;
  v.declareDate = e.DeclareDate;
  v.occurTime = e.OccurTime;
  v.version = e.Version;
  return v;
}

MaterialContent sampleReturn(int rows) {
  const MaterialLayout& layout = *materialLayout("01", "SB001");
  MaterialContent c = emptyContent(layout);
  Record& main = *c.tables[0].main;
  main["TaxpayerName"] = "上海汇通信息技术有限公司";
  main["TaxRegCode"] = "310104132205917";
  main["Taxpayer_1"] = "王建国";
  main["Taxpayer_2"] = "上海市徐汇区漕溪北路595号上海电影广场B座12楼";
  main["Taxpayer_3"] = "021-64871234";
  main["Agent_1"] = "上海立信税务师事务所有限公司";
  main["Check"] = "经办人李秀英，已核对申报数据";
  static const char* const items[] = {"服务业 代理业", "服务业 租赁业", "转让无形资产 转让商标权",
                                      "销售不动产 销售建筑物", "建筑业 安装", "文化体育业 广告"};
  // Every detail table gets the same number of rows, each built against that table's own row
  // layout.
  for (size_t t = 0; t < c.tables[0].details.size(); ++t) {
    const RecordLayout& rowLayout = *layout.blocks[0].details[t].row;
    for (int i = 0; i < rows; ++i) {
      Record row(rowLayout);
      for (size_t f = 0; f < rowLayout.fields.size(); ++f)
        row.at(f) = std::to_string(1000 + i * 7 + static_cast<int>(f)) + "." + std::to_string(10 + f);
      row["Item_0"] = "0301";
      // The second item code cycles through 80 suffixes, 10 to 89.
      row["Item_1"] = "0301" + std::to_string(10 + i % 80);
      row["Item_2"] = items[i % 6];
      c.tables[0].details[t].push_back(std::move(row));
    }
  }
  return c;
}

MaterialContent samplePersons(int persons) {
  const MaterialLayout& layout = *materialLayout("03", "GS001");
  MaterialContent c = emptyContent(layout);
  Record& main = *c.tables[0].main;
  main["CorpName"] = "上海汇通信息技术有限公司";
  main["TaxFinal"] = "123456.78";
  main["Accountant"] = "李秀英";
  static const char* const names[] = {"王建国", "李秀英", "张伟", "刘洋", "陈静", "杨帆"};
  for (int i = 0; i < persons; ++i) {
    Record row(*layout.blocks[0].details[0].row);
    // The number part runs from 1000 to 9999, so certificate numbers repeat after every 9000
    // persons.
    row["CertifNo"] = "31010419800101" + std::to_string(1000 + i % 9000);
    row["Name"] = names[i % 6];
    row["Nationality"] = "156";
    row["Trade"] = "6510";
    row["TaxItemCode"] = "0701";
    row["Income"] = std::to_string(8000 + i % 5000) + ".00";
    row["RatePayMoney"] = std::to_string(3000 + i % 5000) + ".00";
    row["TaxRate"] = "0.1";
    row["TaxDue"] = "195.00";
    row["TaxReduce"] = "0.00";
    row["TaxExternal"] = "0.00";
    row["TaxFinal"] = "195.00";
    c.tables[0].details[0].push_back(std::move(row));
  }
  return c;
}

std::string savedText(const MaterialContent& content, const RSimpleInfo& entry,
                      const Dictionaries& dictionaries) {
  // The save must succeed, because its optional file name is used directly.
  const std::string file = *saveMaterial(content, entry, dictionaries);
  return ReadMaterialText(userFolder(entry.UserId) + file);
}

int returnRowsFor(const std::string& userId, size_t bytes, const Dictionaries& dictionaries) {
  auto sizeOf = [&](int rows) {
    return savedText(sampleReturn(rows), sampleEntry(userId, "01", "SB001", "2026-11-01"),
                     dictionaries)
        .size();
  };
  // Estimates bytes per row (at least 1) from the texts of 0 and 10 rows and guesses a count.
  // Example: 2000 bytes empty and 7000 for ten rows gives 500 per row, so a 12000-byte budget
  // first guesses 20.
  const size_t empty = sizeOf(0);
  const size_t perRow = std::max<size_t>(1, (sizeOf(10) - empty) / 10);
  // A budget at or below the empty size starts the search at 0 rows.
  int rows = static_cast<int>((bytes > empty ? bytes - empty : 0) / perRow);
  while (rows > 0 && sizeOf(rows) > bytes) --rows;
  while (sizeOf(rows + 1) <= bytes) ++rows;
  return rows;
}

}  // namespace quill::bench
