/*
 * Tests saving and reading material files of every layout for user u1 in a temporary program
 * folder. Helpers build index entries and contents in which each field holds its own name together
 * with Chinese text, a character outside GB2312 and markup. saveMaterial writes the file and the
 * index entry, and readMaterial reads the file back. Further tests spell out each type's written
 * elements through expand, and check the derived summary lines, SB016's numbered tables and
 * version bumps on re-save. They also check how recoverUserFolder and repairIndex rebuild the
 * index after a save is killed between writing its material and writing its index. Old, hand-made
 * and broken files and refused saves come last.
 */
#include "store/materials.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>

#include "base/error.h"
#include "store/guid.h"
#include "store/xml.h"
#include "support/complete_dictionaries.h"
#include "support/program_folder.h"

namespace quill {

namespace fs = std::filesystem;
using testing::ProgramFolder;
using testing::completeDictionaries;

namespace {

// The January 2007 period is what saved file names start with, as 2007010120070131, and "u1"
// matches the folder set up for each test.
RSimpleInfo entryFor(const MaterialLayout& layout) {
  RSimpleInfo i;
  i.MaterialId = newMaterialId();
  i.DataClassCode = layout.dataClass;
  i.MaterialTypeCode = layout.code;
  i.MaterialTypeName = "名称";
  i.TaxTermBegin = "2007-01-01";
  i.TaxTermEnd = "2007-01-31";
  i.TaxFinal = "1234.50";
  i.TaxStutasCode = "1";
  i.TaxStutasName = "已录入";
  i.UserId = "u1";
  i.BankCode = "102";
  i.BankAccount = "6222";
  i.DeclareDate = "2007-02-05";
  return i;
}

// Each field gets its own name plus the tag, so a round trip that swapped or dropped fields would
// show up.
Record filled(const RecordLayout& layout, const std::string& tag) {
  Record r(layout);
  for (size_t i = 0; i < layout.fields.size(); ++i)
    r.at(i) = layout.fields[i] + tag + "：税€<&>";  // Chinese, a character outside GB2312, markup
  return r;
}

// A content with every main field filled and, unless `empty`, two rows per detail table.
MaterialContent contentFor(const MaterialLayout& layout, bool empty) {
  // Starts from emptyContent, whose tables and detail lists must line up with the layout's blocks,
  // because both are indexed by the same b and d.
  MaterialContent c = emptyContent(layout);
  for (size_t b = 0; b < layout.blocks.size(); ++b) {
    if (layout.blocks[b].main) c.tables[b].main = filled(*layout.blocks[b].main, "");
    // When empty is true, the detail tables keep no rows, so empty tables must round-trip too.
    if (empty) continue;
    for (size_t d = 0; d < layout.blocks[b].details.size(); ++d)
      for (int row = 0; row < 2; ++row)
        c.tables[b].details[d].push_back(
            filled(*layout.blocks[b].details[d].row, std::to_string(d) + "-" + std::to_string(row)));
  }
  return c;
}

// Names of n's direct children in document order, used to compare element layouts.
std::vector<std::string> childNames(xml::Node n) {
  std::vector<std::string> out;
  for (xml::Node c : n.children()) out.push_back(c.name());
  return out;
}

// Each test gets a fresh program folder, the u1 folder and an empty index. Its dictionaries come
// from completeDictionaries, so saves can find deadlines.
class Materials : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory("xml/u1");
    createUserIndex("u1");
  }
  ProgramFolder folder_;
  Dictionaries dicts_ = completeDictionaries();
};

}  // namespace

// Every layout is saved with and without rows. readMaterial must give back exactly what was
// written, even though the file is GB2312 and each value holds a character outside it.
TEST_F(Materials, EveryTypeReadsBackWhatWasWritten) {
  for (const MaterialLayout* layout : materialLayouts())
    for (bool empty : {false, true}) {
      SCOPED_TRACE(layout->code + (empty ? " without rows" : " with rows"));
      RSimpleInfo entry = entryFor(*layout);
      MaterialContent content = contentFor(*layout, empty);
      auto fileName = saveMaterial(content, entry, dicts_);
      ASSERT_TRUE(fileName);
      // A name starts with the type code, then the period start and end as eight digits each.
      EXPECT_TRUE(fileName->starts_with(layout->code + "2007010120070131"));
      auto back = readMaterial(*fileName, "u1", layout->dataClass, layout->code);
      ASSERT_TRUE(back);
      EXPECT_EQ(*back, content);
      xml::Document doc = xml::Document::load("xml/u1/" + *fileName);
      EXPECT_EQ(doc.encoding(), "GB2312");
      EXPECT_EQ(doc.root().name(), layout->code);
      // The root holds exactly these three parts, in this order.
      EXPECT_EQ(childNames(doc.root()),
                (std::vector<std::string>{"version", "Abstract", "UploadDataContent"}));
    }
}

TEST_F(Materials, ReturnFileFollowsItsLayout) {
  const MaterialLayout& sb001 = *materialLayout("01", "SB001");
  RSimpleInfo entry = entryFor(sb001);
  MaterialContent content = contentFor(sb001, true);
  Record row(recordLayout("RSB001Detail_1"));
  // Fills positions 0 to 13 with v0 to v13, then overwrites Item_0 with the tax item code 0301.
  for (int i = 0; i < 14; ++i) row.at(static_cast<size_t>(i)) = "v" + std::to_string(i);
  row["Item_0"] = "0301";
  content.tables[0].details[0].push_back(row);
  auto fileName = saveMaterial(content, entry, dicts_);
  ASSERT_TRUE(fileName);
  xml::Document doc = xml::Document::load("xml/u1/" + *fileName);
  xml::Node root = doc.root();

  xml::Node version = root.child("version");
  // A first save writes version 1.
  EXPECT_EQ(version.childText("self"), "1");
  std::vector<std::string> versionNames = childNames(version);
  // The version part holds self plus one element per dictionary, 24 in all.
  ASSERT_EQ(versionNames.size(), 24u);
  EXPECT_EQ(versionNames[1], "TaxpayerBasicInfos");
  EXPECT_EQ(versionNames[23], "ZD_GSTradeCode") << "a dictionary without a name of its own";

  xml::Node abstract = root.child("Abstract");
  EXPECT_EQ(childNames(abstract.child("MainTable")),
            (std::vector<std::string>{"DataClassCode", "MaterialTypeCode", "MaterialId", "UserId",
                                      "TaxRegCode", "BankCode", "BankAccount"}));
  xml::Node line = abstract.child("DetailTable").child("Detail");
  EXPECT_EQ(childNames(line),
            (std::vector<std::string>{"Declareterm", "TaxTermBegin", "TaxTermEnd", "PaymentTerm",
                                      "TaxTypeCode", "TaxItemCode", "ArticleItemCode", "TaxBasis",
                                      "TaxationNum", "TaxRate", "TaxDue", "TaxDeduct",
                                      "DerateReasonCode", "DerateTaxItemCode", "TaxReduce",
                                      "TaxFinal"}));
  std::vector<std::string> values;
  for (xml::Node c : line.children()) values.push_back(c.text());
  // TaxTypeCode 03 is SB001's tax type, and the two deadlines are the dates the complete
  // dictionaries give for it. The rest come from the row: Item_0 is the item code, v1 the article
  // item and v4 the basis. Then come rate v8, due v9, deduction v11, derating item v13, reduction
  // v10 and final tax v12. TaxationNum and DerateReasonCode stay empty.
  EXPECT_EQ(values, (std::vector<std::string>{"2007-02-15", "2007-01-01", "2007-01-31",
                                              "2007-02-20", "03", "0301", "v1", "v4", "", "v8",
                                              "v9", "v11", "", "v13", "v10", "v12"}));

  xml::Node upload = root.child("UploadDataContent");
  EXPECT_EQ(childNames(upload),
            (std::vector<std::string>{"MainTable", "DetailTable_1", "DetailTable_2"}));
  EXPECT_EQ(childNames(upload.child("MainTable")),
            (std::vector<std::string>{"TaxTermBegin", "TaxTermEnd", "DeclareDate", "TaxRegCode",
                                      "TaxpayerName", "TaxpayerId", "DeclareTypeCode",
                                      "LevyMethodCode", "PayMode", "BankAccount", "Taxpayer_1",
                                      "Taxpayer_2", "Taxpayer_3", "Authorize_1", "Authorize_2",
                                      "Authorize_3", "Authorize_4", "Authorize_5", "Agent_1",
                                      "Agent_2", "Agent_3", "Check"}));
  // All 14 filled items of the row are written.
  EXPECT_EQ(childNames(upload.child("DetailTable_1").child("Detail")).size(), 14u);
  EXPECT_TRUE(upload.child("DetailTable_2").children().empty()) << "an empty table is still written";
}

// The written elements of every type, spelled out independently of the
// layouts: H and S stand for the common head and signature block, "A..." for
// the block from Authorize_1, "X_a-b" for X_a to X_b.
std::vector<std::string> expand(const std::string& def) {
  std::vector<std::string> out;
  std::string item;
  std::stringstream in(def);
  while (std::getline(in, item, ',')) {
    // H and D expand to fixed lists. S and A both add Authorize_1-5, Agent_1-3 and Check by
    // recursion, with S first adding Taxpayer_1-3.
    if (item == "H") {
      for (const char* h : {"TaxTermBegin", "TaxTermEnd", "DeclareDate", "TaxRegCode",
                            "TaxpayerName", "TaxpayerId"})
        out.push_back(h);
    } else if (item == "D") {
      for (const char* d : {"DeclareTypeCode", "LevyMethodCode", "PayMode", "BankAccount"})
        out.push_back(d);
    } else if (item == "S" || item == "A") {
      if (item == "S") out.insert(out.end(), {"Taxpayer_1", "Taxpayer_2", "Taxpayer_3"});
      for (const std::string& a : expand("Authorize_1-5,Agent_1-3,Check")) out.push_back(a);
    } else if (auto dash = item.find('-'); dash != std::string::npos) {
      size_t under = item.rfind('_', dash);
      int from = std::stoi(item.substr(under + 1, dash - under - 1));
      int to = std::stoi(item.substr(dash + 1));
      for (int i = from; i <= to; ++i) out.push_back(item.substr(0, under + 1) + std::to_string(i));
    } else {
      // Anything else is one literal name, so a plain name must not contain a dash.
      out.push_back(item);
    }
  }
  return out;
}

TEST_F(Materials, WrittenElementsMatchTheLayoutTables) {
  // house and statement are main lists shared by several types below.
  const std::string house = "H,LevyManaMethod,DeclareTypeCode,LevyTypeCode,PayMode,BankAccount,S";
  const std::string statement =
      "TaxRegCode,TaxpayerCode,TaxpayerName,TaxTermBegin,TaxTermEnd,DeclareDate,Accountant,Finance,Corporation";
  struct Case {
    const char* dataClass;
    const char* code;
    std::string main;
    std::vector<std::pair<const char*, std::string>> details;
  } cases[] = {
      {"01", "SB001", "H,D,S", {{"DetailTable_1", "Item_0-13"}, {"DetailTable_2", "Item_0-10"}}},
      {"01", "SB002", "H,D,S,Accept,Write", {{"DetailTable_1", "Item_0-9"}, {"DetailTable_2", "Item_0-11"}}},
      {"01", "SB003", "H,D,Taxpayer_1-4,A", {{"DetailTable_1", "Item_0-8"}}},
      {"01", "SB004", "H,D,S", {{"DetailTable_1", "Item_0-10"}}},
      {"01", "SB005", "H,D,Remark,ArticleItem,S", {{"DetailTable_1", "Line,Item_0,Item_1"}}},
      {"01", "SB006",
       "TaxTermBegin,TaxTermEnd,DeclareDate,TaxRegCode,TaxpayerName,Address,Tel,Postalcode,CorpSort,"
       "BudgetLevelCode,Bank,BankAccount,Taxpayer_1-4,Agent_1-4,TaxOrg_1-4,WriterName,WriterTel",
       {{"DetailTable_1", "Line,Item_0,Item_1"}}},
      {"01", "SB007", "H,D,Taxpayer_1,Taxpayer_2,A", {{"DetailTable_1", "Item_0-12"}}},
      {"01", "SB008", "H,D,S", {{"DetailTable_1", "Item_0-8"}}},
      {"01", "SB009", house, {{"DetailTable_1", "Item_0-10"}, {"DetailTable_2", "Item_0-9"}}},
      {"01", "SB013", house, {{"DetailTable_1", "Item_0-10"}, {"DetailTable_2", "Item_0-9"}}},
      {"01", "SB010", house, {{"DetailTable_1", "Item_0-10"}}},
      {"01", "SB011", house, {{"DetailTable_1", "Item_0-10"}}},
      {"01", "SB027", house, {{"DetailTable_1", "Item_0-10"}}},
      {"01", "SB014", "TaxTermBegin,TaxTermEnd,DeclareDate,TaxRegCode,TaxpayerName,Tel,Addrees,BankAccount,Remark,S",
       {{"DetailTable_1", "Line,Item_0-2"}, {"DetailTable_2", "Line,Item_0-2"}}},
      {"04", "SHB01", "TaxTermBegin,TaxTermEnd,DeclareDate,TaxRegCode,HandQuali,HandMethod,HandName,BankAccount,S",
       {{"DetailTable_1", "Item_0-7"}}},
      {"02", "CW001", statement, {{"DetailTable", "Line,YearBegin,TermEnd"}}},
      {"02", "CW002", statement, {{"DetailTable", "Line,MonthAmount,YearAccumulative"}}},
      {"02", "CW003", "CorpName,TaxTermBegin,TaxTermEnd,DeclareDate,Charge,Check,Tab",
       {{"DetailTable", "Line,Money"}}},
      {"03", "GS001",
       "CorpName,Tel,TaxTermBegin,TaxTermEnd,DeclareDate,HeadCountInCorp,TaxpayerHeadCountInCorp,"
       "HeadCountNotInCorp,TaxpayerHeadCountNotInCorp,IncomeAmount,RatePayIncomeAmount,RatePayMoney,"
       "TaxReduce,TaxDue,TaxFinal,TaxLack,Accountant,Corp",
       {{"DetailTable", "CertifNo,Name,Nationality,Trade,TaxItemCode,Income,RatePayMoney,TaxRate,"
                        "TaxDue,TaxReduce,TaxExternal,TaxFinal"}}},
  };
  // The three summary shapes: tax lines under MainTable and DetailTable; flat with TaxPay and a
  // trailing TaxRegCode; and flat with TaxFinal and no TaxRegCode.
  const std::vector<std::string> taxLines = {"MainTable", "DetailTable"};
  const std::vector<std::string> flatPay = {"DataClassCode", "MaterialTypeCode", "MaterialId",
                                            "UserId", "TaxTermBegin", "TaxTermEnd", "TaxPay",
                                            "BankCode", "BankAccount", "TaxRegCode"};
  const std::vector<std::string> flatFinal = {"DataClassCode", "MaterialTypeCode", "MaterialId",
                                              "UserId", "TaxTermBegin", "TaxTermEnd", "TaxFinal",
                                              "BankCode", "BankAccount"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const MaterialLayout* layout = materialLayout(c.dataClass, c.code);
    ASSERT_TRUE(layout);
    auto fileName = saveMaterial(contentFor(*layout, false), entryFor(*layout), dicts_);
    xml::Document doc = xml::Document::load("xml/u1/" + *fileName);
    xml::Node upload = doc.root().child("UploadDataContent");
    EXPECT_EQ(childNames(upload.child("MainTable")), expand(c.main));
    std::vector<std::string> tables = {"MainTable"};
    for (auto& [table, row] : c.details) {
      tables.push_back(table);
      auto rows = upload.child(table).children();
      // contentFor with rows puts two rows in each detail table, so exactly two Detail elements
      // are expected.
      ASSERT_EQ(rows.size(), 2u);
      EXPECT_EQ(rows[0].name(), "Detail");
      EXPECT_EQ(childNames(rows[0]), expand(row));
    }
    // No table beyond the listed ones is written, and the order must match.
    EXPECT_EQ(childNames(upload), tables);
    const std::string code = c.code;
    // Which summary shape a type gets is stated here by code, independently of the layouts.
    const bool flat = code == "SB006" || code == "SB014" || code == "SHB01";
    const bool final = code.starts_with("CW") || code == "GS001";
    EXPECT_EQ(childNames(doc.root().child("Abstract")), final ? flatFinal : flat ? flatPay : taxLines);
  }
}

TEST_F(Materials, SummaryOddities) {
  // SB013: its own root, the house tax layout, deadlines of the SB009 code
  // (which has no tax type), and line codes carried by the records only.
  RSimpleInfo entry = entryFor(*materialLayout("01", "SB013"));
  MaterialContent content = contentFor(*materialLayout("01", "SB013"), true);
  // A row of the SB009 layout carries the codes as record fields rather than as items.
  Record value(recordLayout("RSB009Detail_1"));
  value["ArticleItemCode"] = "290101";
  value["TaxTypeCode"] = "29";
  value["Item_2"] = "1000";
  content.tables[0].details[0].push_back(value);
  auto fileName = saveMaterial(content, entry, dicts_);
  xml::Document doc = xml::Document::load("xml/u1/" + *fileName);
  EXPECT_EQ(doc.root().name(), "SB013");
  xml::Node line = doc.root().child("Abstract").child("DetailTable").child("Detail");
  // The declare deadline comes from the SB009 lookup for the January 2007 period.
  EXPECT_EQ(line.childText("Declareterm"), "2007-02-10");
  EXPECT_EQ(line.childText("ArticleItemCode"), "290101");
  EXPECT_EQ(line.childText("TaxTypeCode"), "29");
  EXPECT_EQ(line.childText("TaxBasis"), "1000");
  EXPECT_FALSE(doc.root().child("UploadDataContent").child("DetailTable_1").child("Detail").child(
      "Item_11"))
      << "the codes are not part of the content";

  // SB005: one line from the article item and the numbered rows; the last row of a number wins.
  const MaterialLayout& sb005 = *materialLayout("01", "SB005");
  MaterialContent prepay = contentFor(sb005, true);
  (*prepay.tables[0].main)["ArticleItem"] = "040101";
  for (auto [line, value] : {std::pair{"7", "100"}, {"8", "25"}, {"9", "25.00"}, {"9", "26.00"},
                             {"12", "26.00"}}) {
    Record row(recordLayout("RSB005Detail_1"));
    row["Line"] = line;
    row["Item_0"] = value;
    prepay.tables[0].details[0].push_back(row);
  }
  fileName = saveMaterial(prepay, entryFor(sb005), dicts_);
  doc = xml::Document::load("xml/u1/" + *fileName);
  auto lines = doc.root().child("Abstract").child("DetailTable").children();
  ASSERT_EQ(lines.size(), 1u);
  std::vector<std::string> values;
  for (xml::Node c : lines[0].children()) values.push_back(c.text());
  EXPECT_EQ(std::vector<std::string>(values.begin() + 4, values.end()),
            (std::vector<std::string>{"04", "0401", "040101", "100", "", "25", "26.00", "", "", "",
                                      "", "26.00"}));

  // Flat summaries: TaxPay and the main record's taxpayer code.
  const MaterialLayout& shb = *materialLayout("04", "SHB01");
  fileName = saveMaterial(contentFor(shb, true), entryFor(shb), dicts_);
  doc = xml::Document::load("xml/u1/" + *fileName);
  EXPECT_EQ(childNames(doc.root().child("Abstract")),
            (std::vector<std::string>{"DataClassCode", "MaterialTypeCode", "MaterialId", "UserId",
                                      "TaxTermBegin", "TaxTermEnd", "TaxPay", "BankCode",
                                      "BankAccount", "TaxRegCode"}));
  // The taxpayer code is copied from the main record, so the filled value comes back with its
  // markup intact.
  EXPECT_EQ(doc.root().child("Abstract").childText("TaxRegCode"), "TaxRegCode：税€<&>");
}

TEST_F(Materials, AnnualReturnTablesAreFoundByTheirExactNumber) {
  const MaterialLayout& sb016 = *materialLayout("01", "SB016");
  auto fileName = saveMaterial(contentFor(sb016, true), entryFor(sb016), dicts_);
  xml::Document doc = xml::Document::load("xml/u1/" + *fileName);
  std::vector<std::string> numbers;
  // Each of SB016's tables is a Table element numbered by its Table attribute, written 1 to 11 in
  // order.
  for (xml::Node t : doc.root().child("UploadDataContent").children()) {
    EXPECT_EQ(t.name(), "Table");
    numbers.push_back(t.attribute("Table"));
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
  // The children of each table, and of its main element where it has children.
  const std::pair<std::string, std::string> shapes[] = {
      {"MainTable,DetailTable_1", ""},
      {"Remark,DetailTable_1", ""},
      {"Remark,DetailTable_1", "Item_0-5"},
      {"DetailTable_1-3", ""},
      {"Remark,DetailTable_1", ""},
      {"DetailTable_1-3", ""},
      {"MainTable,DetailTable_1-2", "Item_0-9,Remark"},
      {"Remark,DetailTable_1-4", "Item_0-2"},
      {"Remark,DetailTable_1", "Item_0-4"},
      {"Remark,DetailTable_1", ""},
      {"DetailTable_1", ""},
  };
  auto tablesWritten = doc.root().child("UploadDataContent").children();
  // shapes is indexed by written position, so this also checks the order of the tables.
  for (size_t t = 0; t < 11; ++t) {
    EXPECT_EQ(childNames(tablesWritten[t]), expand(shapes[t].first)) << "table " << t + 1;
    if (!shapes[t].second.empty()) {
      // firstChild is each table's first element; its children are checked only where shapes lists
      // them.
      EXPECT_EQ(childNames(tablesWritten[t].firstChild()), expand(shapes[t].second)) << t + 1;
    }
  }
  // Table 1's main record has 25 fields, counted rather than spelled out.
  EXPECT_EQ(childNames(tablesWritten[0].child("MainTable")).size(), 25u);

  // A hand-made file: tables 10 and 11 before table 1, table 2 missing.
  ProgramFolder::write("xml/u1/hand.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<SB016><UploadDataContent>
  <Table Table="10"><Remark>十</Remark><DetailTable_1/></Table>
  <Table Table="11"><DetailTable_1><Detail><Line>1</Line></Detail></DetailTable_1></Table>
  <Table Table="1"><MainTable><TaxRegCode>T1</TaxRegCode></MainTable>
    <DetailTable_1><Detail><Line>3</Line><Money>9.00</Money></Detail></DetailTable_1></Table>
</UploadDataContent></SB016>)");
  // Tables are matched by their Table number, not their position, so order and gaps do not matter,
  // and a UTF-8 file reads like a GB2312 one.
  auto back = readMaterial("hand.xml", "u1", "01", "SB016");
  ASSERT_TRUE(back);
  EXPECT_EQ((*back->tables[0].main)["TaxRegCode"], "T1");
  ASSERT_EQ(back->tables[0].details[0].size(), 1u);
  EXPECT_EQ(back->tables[0].details[0][0]["Money"], "9.00");
  // tables[9] is table 10: the vector index is the table number minus one.
  EXPECT_EQ((*back->tables[9].main)["Remark"], "十");
  EXPECT_EQ(back->tables[10].details[0].size(), 1u);
  EXPECT_EQ((*back->tables[1].main)["Remark"], "") << "a missing table reads empty";
}

TEST_F(Materials, ResaveRaisesSelfAndTheIndexTogether) {
  const MaterialLayout& cw = *materialLayout("02", "CW003");
  RSimpleInfo entry = entryFor(cw);
  MaterialContent content = contentFor(cw, false);
  // The same entry, with the same MaterialId, saves twice to the same file name.
  std::string first = *saveMaterial(content, entry, dicts_);
  (*content.tables[0].main)["Charge"] = "改过";
  std::string second = *saveMaterial(content, entry, dicts_);
  EXPECT_EQ(first, second);
  xml::Document doc = xml::Document::load("xml/u1/" + second);
  // self goes from 1 to 2, and the index's Version follows it.
  EXPECT_EQ(doc.root().child("version").childText("self"), "2");
  EXPECT_EQ(searchIndex("u1", "02", "", "", "CW003", "")[0].Version, "2");
  EXPECT_EQ((*readMaterial(second, "u1", "02", "CW003")->tables[0].main)["Charge"], "改过");
}

// Runs a save, then puts back the index as it was before it and older than
// every file: the state a save killed between its material and its index leaves.
void killedBeforeTheIndex(const std::function<void()>& save) {
  // The index text is captured before the save so that it can be restored byte for byte.
  const std::string before = ProgramFolder::read("xml/u1/INFO.xml");
  save();
  ProgramFolder::write("xml/u1/INFO.xml", before);
  // Back-dating the index leaves every material file newer than it, which the restored-folder test
  // shows is what makes repair read a file.
  fs::last_write_time("xml/u1/INFO.xml", fs::file_time_type::clock::now() - std::chrono::hours(1));
}

TEST_F(Materials, OpeningTheFolderRepairsWhatAKilledSaveLeft) {
  const MaterialLayout& gs = *materialLayout("03", "GS001");
  const MaterialLayout& cw1 = *materialLayout("02", "CW001");
  RSimpleInfo resaved = entryFor(gs);
  // The first save writes version 1 and indexes it.
  const std::string resavedFile = *saveMaterial(contentFor(gs, false), resaved, dicts_);
  // A re-save with a new amount, and a new material, each killed before the index.
  resaved.TaxFinal = "99.00";
  resaved.BankCode = "999";  // a re-save keeps the entry's bank
  // The killed re-save leaves version 2 with TaxFinal 99.00 in the file, while the index still
  // says version 1 with the old amount.
  killedBeforeTheIndex([&] { saveMaterial(contentFor(gs, false), resaved, dicts_); });
  RSimpleInfo fresh = entryFor(cw1);
  std::string freshFile;
  killedBeforeTheIndex([&] { freshFile = *saveMaterial(contentFor(cw1, true), fresh, dicts_); });
  // The new CW001 material has a file but no index entry.
  ASSERT_TRUE(searchIndex("u1", "02", "", "", "CW001", "").empty());
  // A return written by hand with its amount on two tax lines; a copy of an
  // indexed material under another name; files that are not ours.
  ProgramFolder::write("xml/u1/SB001hand.xml", R"(<SB001><version><self>3</self></version><Abstract>
    <MainTable><DataClassCode>01</DataClassCode><MaterialTypeCode>SB001</MaterialTypeCode>
    <MaterialId>HAND-1</MaterialId><BankCode>9</BankCode></MainTable><DetailTable>
    <Detail><TaxTermBegin>2007-05-01</TaxTermBegin><TaxTermEnd>2007-05-31</TaxTermEnd><TaxFinal>10.5</TaxFinal></Detail>
    <Detail><TaxTermBegin>2007-05-01</TaxTermBegin><TaxFinal>2</TaxFinal></Detail></DetailTable></Abstract>
    <UploadDataContent/></SB001>)");
  // A second file with the same MaterialId as an indexed one.
  fs::copy_file("xml/u1/" + resavedFile, "xml/u1/copy.xml");
  ProgramFolder::write("xml/u1/notes.xml", "<notes/>");
  ProgramFolder::write("xml/u1/broken.xml", "<SB001><version>");
  // Temporary files of killed writes, and names that only look alike.
  const std::vector<std::pair<std::string, bool>> temporaries = {
      {".INFO.xml.Ab12Cd", true}, {"." + freshFile + ".x1Y2z3", true}, {".INFO.xml.tmp", true},
      {".keep.txt.abcdef", false}, {"INFO.xml.abcdef", false}, {".INFO.xml.abc12", false},
      {".INFO.xml.abc-12", false}, {".xml.abcdef", false}};
  for (const auto& [name, ours] : temporaries) {
    EXPECT_EQ(xml::isTemporaryFileName(name), ours) << name;
    ProgramFolder::write("xml/u1/" + name, "partial");
  }

  // Recovery deletes the three temporaries and updates the re-saved GS001 entry. It indexes two
  // orphans, the new CW001 and HAND-1, and renames the duplicate copy with .unindexed. The files
  // that are not materials or do not parse stay where they are.
  FolderRecovery r = recoverUserFolder("u1");
  EXPECT_EQ(r.temporaryFilesRemoved, 3u);
  for (const auto& [name, ours] : temporaries) EXPECT_EQ(fs::exists("xml/u1/" + name), !ours) << name;
  EXPECT_EQ(r.index.entriesUpdated, 1);
  EXPECT_EQ(r.index.orphansIndexed, 2);
  EXPECT_EQ(r.index.movedAside, (std::vector<std::string>{"copy.xml.unindexed"}));
  EXPECT_TRUE(fs::exists("xml/u1/copy.xml.unindexed"));
  for (const char* kept : {"notes.xml", "broken.xml"}) EXPECT_TRUE(fs::exists(std::string("xml/u1/") + kept));

  const RSimpleInfo back = searchIndex("u1", "03", "", "", "GS001", "").at(0);
  EXPECT_EQ(back.Version, "2");
  EXPECT_EQ(back.TaxFinal, "99.00");
  // The bank stays 102 from the index entry, not the 999 of the killed re-save.
  EXPECT_EQ(back.BankCode, "102");
  const RSimpleInfo orphan = searchIndex("u1", "02", "", "", "CW001", "").at(0);
  EXPECT_EQ(orphan.MaterialId, fresh.MaterialId);
  EXPECT_EQ(orphan.FileName, freshFile);
  EXPECT_EQ(orphan.Version, "1");
  EXPECT_EQ(orphan.TaxTermBegin, fresh.TaxTermBegin);
  EXPECT_EQ(orphan.TaxFinal, fresh.TaxFinal);
  EXPECT_EQ(orphan.TaxStutasCode, "1");
  // The orphan had no entry, so its type name is filled in from the type table.
  EXPECT_EQ(orphan.MaterialTypeName, "资产负债表类");
  // DeclareDate is filled with some ten-character date whose value is not fixed.
  EXPECT_EQ(orphan.DeclareDate.size(), 10u);
  const RSimpleInfo hand = searchIndex("u1", "01", "", "", "SB001", "").at(0);
  EXPECT_EQ(hand.MaterialId, "HAND-1");
  EXPECT_EQ(hand.Version, "3");
  EXPECT_EQ(hand.TaxTermBegin, "2007-05-01");
  EXPECT_EQ(hand.TaxTermEnd, "2007-05-31");
  // The period comes from the first line, and TaxFinal is the sum of both lines: 10.5 + 2 gives
  // 12.50, with two decimals.
  EXPECT_EQ(hand.TaxFinal, "12.50");

  // Repaired once: the next open finds nothing to do, and saves go on from the file's version.
  const std::string index = ProgramFolder::read("xml/u1/INFO.xml");
  FolderRecovery again = recoverUserFolder("u1");
  EXPECT_EQ(again.index.entriesUpdated + again.index.orphansIndexed, 0);
  // A second recovery leaves INFO.xml byte-identical.
  EXPECT_EQ(ProgramFolder::read("xml/u1/INFO.xml"), index);
  // The repaired index holds the file's version 2, so this save goes on to 3.
  saveMaterial(contentFor(gs, false), resaved, dicts_);
  EXPECT_EQ(searchIndex("u1", "03", "", "", "GS001", "").at(0).Version, "3");
}

TEST_F(Materials, ARestoredFolderIsCheckedOnce) {
  const MaterialLayout& gs = *materialLayout("03", "GS001");
  const MaterialLayout& cw = *materialLayout("02", "CW001");
  RSimpleInfo resaved = entryFor(gs);
  // Restored from a backup: every material file newer than the index.
  const auto now = fs::file_time_type::clock::now();
  for (RSimpleInfo e : {resaved, entryFor(cw), entryFor(*materialLayout("01", "SB001"))}) {
    const std::string file = *saveMaterial(
        contentFor(*materialLayout(e.DataClassCode, e.MaterialTypeCode), false), e, dicts_);
    // Every file is back-dated by one hour, and the index below by two, so the files are newer.
    fs::last_write_time("xml/u1/" + file, now - std::chrono::hours(1));
  }
  // The user's own dictionary, restored too: no entry names it.
  ProgramFolder::write("xml/u1/ZD_BankInfo.xml", "<R><version>1</version></R>");
  fs::last_write_time("xml/u1/INFO.xml", now - std::chrono::hours(2));
  const std::string index = ProgramFolder::read("xml/u1/INFO.xml");
  int reads = 0;
  // Wraps readMaterialFacts to count how many files repair opens.
  const MaterialFactsReader counting = [&](const std::string& path) {
    ++reads;
    return readMaterialFacts(path);
  };

  // The first opening reads them all and changes nothing the index says...
  IndexRepair first = repairIndex("u1", counting);
  // Three materials plus the dictionary make four reads. All facts match the index, so nothing
  // changes.
  EXPECT_EQ(reads, 4);
  EXPECT_EQ(first.entriesUpdated + first.orphansIndexed, 0);
  EXPECT_TRUE(first.movedAside.empty());
  EXPECT_EQ(ProgramFolder::read("xml/u1/INFO.xml"), index);
  // ...and the next ones read none of the materials (the dictionary's head only).
  reads = 0;
  repairIndex("u1", counting);
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(fs::exists("xml/u1/ZD_BankInfo.xml"));

  // A save killed before its index after the check is still found: its file
  // alone is read (besides the dictionary's head), and its entry repaired.
  const fs::file_time_type checked = fs::last_write_time("xml/u1/INFO.xml");
  resaved.TaxFinal = "77.00";
  saveMaterial(contentFor(gs, false), resaved, dicts_);
  // Restores the old index with the checked timestamp, so only the re-saved file is newer than it.
  ProgramFolder::write("xml/u1/INFO.xml", index);
  fs::last_write_time("xml/u1/INFO.xml", checked);
  reads = 0;
  EXPECT_EQ(repairIndex("u1", counting).entriesUpdated, 1);
  // The re-saved file plus the dictionary's head make two reads.
  EXPECT_EQ(reads, 2);
  const RSimpleInfo back = searchIndex("u1", "03", "", "", "GS001", "").at(0);
  EXPECT_EQ(back.Version, "2");
  EXPECT_EQ(back.TaxFinal, "77.00");
}

TEST_F(Materials, OlderFilesAndBadFiles) {
  // An older file: elements missing, the house tax line codes in Item_11..13.
  ProgramFolder::write("xml/u1/old.xml", R"(<SB009><UploadDataContent>
    <MainTable><TaxRegCode>T</TaxRegCode></MainTable>
    <DetailTable_1><Detail><Item_0>a</Item_0><Item_11>11</Item_11><Item_13>110001</Item_13></Detail></DetailTable_1>
    </UploadDataContent></SB009>)");
  // Missing elements read as empty fields, and Item_11 and Item_13 of the old row fill TaxTypeCode
  // and ArticleItemCode.
  auto old = readMaterial("old.xml", "u1", "01", "SB009");
  ASSERT_TRUE(old);
  EXPECT_EQ((*old->tables[0].main)["TaxRegCode"], "T");
  EXPECT_EQ((*old->tables[0].main)["Check"], "");
  const Record& row = old->tables[0].details[0].at(0);
  EXPECT_EQ(row["Item_0"], "a");
  EXPECT_EQ(row["Item_10"], "");
  EXPECT_EQ(row["TaxTypeCode"], "11");
  EXPECT_EQ(row["ArticleItemCode"], "110001");
  // An absent DetailTable_2 reads as an empty table.
  EXPECT_TRUE(old->tables[0].details[1].empty());

  // An unclosed element, a wrong root and a missing file must each throw an Error whose message
  // names the file.
  ProgramFolder::write("xml/u1/bad.xml", "<SB001><UploadDataContent>\n</SB001>");
  ProgramFolder::write("xml/u1/other.xml", "<SB002/>");
  for (const char* name : {"bad.xml", "other.xml", "missing.xml"}) {
    try {
      readMaterial(name, "u1", "01", "SB001");
      ADD_FAILURE() << name;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
  // A name that climbs out of the user folder throws.
  EXPECT_THROW(readMaterial("../INFO_LOGIN.xml", "u1", "01", "SB001"), Error);
}

TEST_F(Materials, NothingIsWrittenForUnsupportedOrUnfitSaves) {
  const std::string index = ProgramFolder::read("xml/u1/INFO.xml");
  const MaterialLayout& sb001 = *materialLayout("01", "SB001");
  RSimpleInfo entry = entryFor(sb001);
  // A data class that does not match the type makes saveMaterial return nullopt.
  entry.DataClassCode = "02";
  EXPECT_EQ(saveMaterial(contentFor(sb001, true), entry, dicts_), std::nullopt);
  EXPECT_EQ(readMaterial("x.xml", "u1", "04", "SB001"), std::nullopt);
  // SB012 has no layout.
  EXPECT_EQ(materialLayout("01", "SB012"), nullptr);

  EXPECT_THROW(saveMaterial(contentFor(sb001, true), entryFor(sb001), Dictionaries{}), Error)
      << "incomplete dictionaries";
  MaterialContent wrong = contentFor(sb001, true);
  // A row of another layout inside SB001's table throws.
  wrong.tables[0].details[0].push_back(Record(recordLayout("RSB002Detail_1")));
  EXPECT_THROW(saveMaterial(wrong, entryFor(sb001), dicts_), Error);
  EXPECT_EQ(ProgramFolder::read("xml/u1/INFO.xml"), index);
  // The u1 folder still holds only INFO.xml, so the refused saves left no material or temporary
  // file.
  EXPECT_EQ(std::distance(fs::directory_iterator("xml/u1"), fs::directory_iterator()), 1);
  // An unknown field name throws rather than reading as empty.
  EXPECT_THROW(Record(recordLayout("RSB001Main"))["NoSuchField"], Error);
}

}  // namespace quill
