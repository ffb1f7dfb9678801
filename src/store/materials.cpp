/*
 * Declares the record layout of every material type in one lazily built registry, together with
 * the rules that turn a return's detail rows into summary tax lines. saveMaterial checks content
 * against its layout, then, inside the callback of addOrReplaceIndexEntry, writes the dictionary
 * versions, an Abstract summary and the UploadDataContent blocks. readMaterial streams a file back
 * into empty content from emptyContent, then fills summary-only extras from the Abstract lines.
 * readMaterialFacts reads the facts the index needs from a file's head and summary, and
 * recoverUserFolder hands it to repairIndex. Records find their values by name through the layout
 * they point to.
 */
#include "store/materials.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>

#include "base/decimal.h"
#include "base/error.h"
#include "base/names.h"
#include "base/utf8.h"
#include "store/material_types.h"
#include "store/xml.h"

namespace quill {

// ---- Records ------------------------------------------------------------------

size_t RecordLayout::indexOf(std::string_view field) const {
  // Declared fields come first, then extras, so an extra's slot is its position after all fields.
  // The search is linear and runs on every access by name.
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i] == field) return i;
  for (size_t i = 0; i < extras.size(); ++i)
    if (extras[i].field == field) return fields.size() + i;
  throw Error("记录 " + name + " 没有字段 " + std::string(field));
}

// All values start empty, one per field and extra. The record keeps a pointer to its layout, so
// that layout must outlive it; registry layouts live in a static deque and never move.
Record::Record(const RecordLayout& layout) : layout_(&layout), values_(layout.size()) {}

// A name the layout lacks throws quill::Error, for reading as well as writing.
std::string& Record::operator[](std::string_view field) { return values_[layout_->indexOf(field)]; }

const std::string& Record::operator[](std::string_view field) const {
  return values_[layout_->indexOf(field)];
}

// ---- Layouts ------------------------------------------------------------------

namespace {

using Names = std::vector<std::string>;

// Appends b after a, keeping both orders; a is taken by value, so the operands stay unchanged.
Names operator+(Names a, const Names& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Zero-based: items(3) gives Item_0, Item_1, Item_2.
Names items(int count) {
  Names out;
  for (int i = 0; i < count; ++i) out.push_back("Item_" + std::to_string(i));
  return out;
}

// One-based, unlike items(): numbered("Agent", 3) gives Agent_1, Agent_2, Agent_3.
Names numbered(const std::string& stem, int count) {
  Names out;
  for (int i = 1; i <= count; ++i) out.push_back(stem + "_" + std::to_string(i));
  return out;
}

// The common head of the returns and their signature block.
const Names kHead = {"TaxTermBegin", "TaxTermEnd", "DeclareDate", "TaxRegCode", "TaxpayerName",
                     "TaxpayerId"};
// Nine names (Authorize_1..5, Agent_1..3, Check); kSign puts Taxpayer_1..3 ahead of them for
// twelve. SB003 and SB007 join it to their own taxpayer counts instead.
const Names kSignFromAuthorize = numbered("Authorize", 5) + numbered("Agent", 3) + Names{"Check"};
const Names kSign = numbered("Taxpayer", 3) + kSignFromAuthorize;
const Names kDeclare = {"DeclareTypeCode", "LevyMethodCode", "PayMode", "BankAccount"};
const Names kHouseDeclare = {"LevyManaMethod", "DeclareTypeCode", "LevyTypeCode", "PayMode",
                             "BankAccount"};

// One source of a summary element: empty, a field, or the first n characters of a field.
struct Source {
  // An empty field name makes sourced() return an empty text without touching the row.
  std::string field;
  size_t left = 0;  // 0: the whole field
};
const Source kEmpty{};
// L("Item_0", 2) takes the first two characters of Item_0, so a value "abcdef" gives "ab".
Source L(const std::string& field, size_t n) { return {field, n}; }
// I(4) takes the whole of Item_4.
Source I(int i) { return {"Item_" + std::to_string(i)}; }
Source Fd(const std::string& field) { return {field}; }

// The eleven elements of a summary tax line that come from a detail row, in
// order: TaxTypeCode, TaxItemCode, ArticleItemCode, TaxBasis, TaxationNum,
// TaxRate, TaxDue, TaxDeduct, DerateTaxItemCode, TaxReduce, TaxFinal.
struct LineRule {
  // Index into the detail tables of the first block; fillFromAbstract stops when a rule names a
  // table the content lacks.
  size_t detailTable;  // index into the block's detail tables
  std::vector<Source> sources;
};

struct Summary {
  std::string deadlineCode;  // the code the deadlines are looked up with; empty: none
  std::vector<LineRule> lines;
  // With it set, lines is empty and writeTaxLines builds a single line from the main record and
  // Line-numbered rows.
  bool fromLines = false;  // the one line built from numbered rows (SB005)
};

// Deques keep every element's address when more are pushed, which the byName pointers,
// DetailLayout row pointers and returned MaterialLayout pointers rely on. std::less<> lets byName
// be searched with a string_view.
struct Registry {
  std::deque<RecordLayout> records;
  std::map<std::string, const RecordLayout*, std::less<>> byName;
  std::deque<MaterialLayout> materials;
  std::map<std::string, Summary> summaries;

  // Returns the stored layout's address so it can be shared by several materials or detail tables.
  const RecordLayout* record(const std::string& name, Names fields,
                             std::vector<RecordLayout::Extra> extras = {}) {
    records.push_back({name, std::move(fields), std::move(extras)});
    byName[name] = &records.back();
    return &records.back();
  }

  // A type with one content block: a main record and its detail tables.
  void material(const std::string& code, const char* dataClass, AbstractKind abstract,
                const RecordLayout* main, std::vector<DetailLayout> details) {
    // A single-block type: empty attribute (written straight under UploadDataContent), main
    // element "MainTable", main written as a record.
    materials.push_back(
        {code, dataClass, abstract, {BlockLayout{"", main, "MainTable", false, std::move(details)}}});
  }
};

// Built once on first use; the static local's initialisation is thread-safe under the language
// rules, and every later call returns the same registry.
const Registry& registry() {
  static const Registry reg = [] {
    Registry r;
    using A = AbstractKind;
    // Every return type is data class "01" and writes its summary as tax lines.
    auto returnType = [&](const std::string& code, const RecordLayout* main,
                          std::vector<DetailLayout> details) {
      r.material(code, "01", A::TaxLines, main, std::move(details));
    };
    // d1 and d2 name the detail table elements DetailTable_1 and DetailTable_2.
    auto d1 = [](const RecordLayout* row) { return DetailLayout{"DetailTable_1", row}; };
    auto d2 = [](const RecordLayout* row) { return DetailLayout{"DetailTable_2", row}; };

    returnType("SB001", r.record("RSB001Main", kHead + kDeclare + kSign),
               {d1(r.record("RSB001Detail_1", items(14))), d2(r.record("RSB001Detail_2", items(11)))});
    returnType("SB002", r.record("RSB002Main", kHead + kDeclare + kSign + Names{"Accept", "Write"}),
               {d1(r.record("RSB002Detail_1", items(10))), d2(r.record("RSB002Detail_2", items(12)))});
    returnType("SB003",
               r.record("RSB003Main", kHead + kDeclare + numbered("Taxpayer", 4) + kSignFromAuthorize),
               {d1(r.record("RSB003Detail_1", items(9)))});
    returnType("SB004", r.record("RSB004Main", kHead + kDeclare + kSign),
               {d1(r.record("RSB004Detail_1", items(11)))});
    // SB005 rows carry a Line number and two items; its summary is built from line numbers, not by
    // per-row rules.
    returnType("SB005",
               r.record("RSB005Main", kHead + kDeclare + Names{"Remark", "ArticleItem"} + kSign),
               {d1(r.record("RSB005Detail_1", {"Line", "Item_0", "Item_1"}))});
    r.material("SB006", "01", A::FlatTaxPay,
               r.record("RSB006Main",
                        Names{"TaxTermBegin", "TaxTermEnd", "DeclareDate", "TaxRegCode",
                              "TaxpayerName", "Address", "Tel", "Postalcode", "CorpSort",
                              "BudgetLevelCode", "Bank", "BankAccount"} +
                            numbered("Taxpayer", 4) + numbered("Agent", 4) + numbered("TaxOrg", 4) +
                            Names{"WriterName", "WriterTel"}),
               {d1(r.record("RSB006Detail_1", {"Line", "Item_0", "Item_1"}))});
    returnType("SB007",
               r.record("RSB007Main", kHead + kDeclare + numbered("Taxpayer", 2) + kSignFromAuthorize),
               {d1(r.record("RSB007Detail_1", items(13)))});
    // The relief basis of an SB008 line is kept in the summary only, and read
    // back from there.
    returnType("SB008", r.record("RSB008Main", kHead + kDeclare + kSign),
               {d1(r.record("RSB008Detail_1", items(9), {{"DerateTaxItemCode", "Abstract/DerateTaxItemCode"}}))});
    // The codes of a house tax line go to the summary only; older files may hold them.
    const RecordLayout* houseMain = r.record("RSB009Main", kHead + kHouseDeclare + kSign);
    // The extras sit after Item_0..Item_10 and are filled from elements Item_11..Item_13 when an
    // older file has them. writeRecord writes fields only, so they never reach UploadDataContent.
    const RecordLayout* houseValue =
        r.record("RSB009Detail_1", items(11),
                 {{"TaxTypeCode", "Item_11"}, {"TaxItemCode", "Item_12"}, {"ArticleItemCode", "Item_13"}});
    const RecordLayout* houseRent =
        r.record("RSB009Detail_2", items(10),
                 {{"TaxTypeCode", "Item_10"}, {"TaxItemCode", "Item_11"}, {"ArticleItemCode", "Item_12"}});
    // SB009 and SB013 share layout pointers, so checkShape accepts the same records for either.
    returnType("SB009", houseMain, {d1(houseValue), d2(houseRent)});
    returnType("SB013", houseMain, {d1(houseValue), d2(houseRent)});
    // Three types of one shape, each with its own layouts named "R" + code + "Main" and
    // "Detail_1".
    for (const char* code : {"SB010", "SB011", "SB027"})
      returnType(code, r.record(std::string("R") + code + "Main", kHead + kHouseDeclare + kSign),
                 {d1(r.record(std::string("R") + code + "Detail_1", items(11)))});
    // Both SB014 tables share this row layout, so a row built for one table passes checkShape in
    // the other.
    const Names landRow = {"Line", "Item_0", "Item_1", "Item_2"};
    r.material("SB014", "01", A::FlatTaxPay,
               r.record("RSB014Main",
                        Names{"TaxTermBegin", "TaxTermEnd", "DeclareDate", "TaxRegCode",
                              "TaxpayerName", "Tel", "Addrees", "BankAccount", "Remark"} +
                            kSign),
               {d1(r.record("RSB014Detail_1", landRow)), d2(r.record("RSB014Detail_2", landRow))});
    // SHB01 is the only type of data class "04"; its summary is flat and holds a TaxPay amount.
    r.material("SHB01", "04", A::FlatTaxPay,
               r.record("RSHB01Main",
                        Names{"TaxTermBegin", "TaxTermEnd", "DeclareDate", "TaxRegCode", "HandQuali",
                              "HandMethod", "HandName", "BankAccount"} +
                            kSign),
               {d1(r.record("RSHB01Detail_1", items(8)))});

    // CW001 and CW002 share one main layout and differ only in their detail rows.
    const RecordLayout* statementMain =
        r.record("RCW001Main", {"TaxRegCode", "TaxpayerCode", "TaxpayerName", "TaxTermBegin",
                                "TaxTermEnd", "DeclareDate", "Accountant", "Finance", "Corporation"});
    auto dt = [](const RecordLayout* row) { return DetailLayout{"DetailTable", row}; };
    r.material("CW001", "02", A::FlatTaxFinal, statementMain,
               {dt(r.record("RCW001Detail", {"Line", "YearBegin", "TermEnd"}))});
    r.material("CW002", "02", A::FlatTaxFinal, statementMain,
               {dt(r.record("RCW002Detail", {"Line", "MonthAmount", "YearAccumulative"}))});
    r.material("CW003", "02", A::FlatTaxFinal,
               r.record("RCW003Main", {"CorpName", "TaxTermBegin", "TaxTermEnd", "DeclareDate",
                                       "Charge", "Check", "Tab"}),
               {dt(r.record("RCW003Detail", {"Line", "Money"}))});
    // GS001 is data class "03"; its main element stays "MainTable", and its rows go under
    // "DetailTable".
    r.material("GS001", "03", A::FlatTaxFinal,
               r.record("RPersonalTaxDetailmain",
                        {"CorpName", "Tel", "TaxTermBegin", "TaxTermEnd", "DeclareDate",
                         "HeadCountInCorp", "TaxpayerHeadCountInCorp", "HeadCountNotInCorp",
                         "TaxpayerHeadCountNotInCorp", "IncomeAmount", "RatePayIncomeAmount",
                         "RatePayMoney", "TaxReduce", "TaxDue", "TaxFinal", "TaxLack", "Accountant",
                         "Corp"}),
               {dt(r.record("RPersonalTaxDetail",
                            {"CertifNo", "Name", "Nationality", "Trade", "TaxItemCode", "Income",
                             "RatePayMoney", "TaxRate", "TaxDue", "TaxReduce", "TaxExternal",
                             "TaxFinal"}))});

    // The annual income tax return: eleven Table blocks.
    {
      // t(3) gives "RSB016_Table3", so its records are "RSB016_Table3_Main" and
      // "RSB016_Table3_Detail_1".
      auto t = [](int n) { return "RSB016_Table" + std::to_string(n); };
      // tables(row, 3) gives DetailTable_1..DetailTable_3, all using the same row layout.
      auto tables = [](const RecordLayout* row, int count) {
        std::vector<DetailLayout> out;
        for (int i = 1; i <= count; ++i) out.push_back({"DetailTable_" + std::to_string(i), row});
        return out;
      };
      const Names lineMoney = {"Line", "Money"};
      // Each entry is attribute, main record, main element, main-is-text and detail tables. Blocks
      // 4, 6 and 11 have no main record. Blocks 2, 5 and 10 write their one Remark field as
      // element text. Blocks 3, 8 and 9 write a full record under an element named Remark.
      std::vector<BlockLayout> blocks = {
          {"1",
           r.record(t(1) + "_Main",
                    Names{"TaxTermBegin", "TaxTermEnd", "DeclareDate", "TaxRegCode", "TaxpayerName",
                          "Addrees", "Postalcode", "EconomySort", "Trade", "Bank", "BankAccount"} +
                        numbered("Taxpayer", 4) + numbered("Agent", 5) + numbered("TaxOrg", 5)),
           "MainTable", false, tables(r.record(t(1) + "_Detail_1", lineMoney), 1)},
          {"2", r.record(t(2) + "_Main", {"Remark"}), "Remark", true,
           tables(r.record(t(2) + "_Detail_1", lineMoney), 1)},
          {"3", r.record(t(3) + "_Main", items(6)), "Remark", false,
           tables(r.record(t(3) + "_Detail_1", Names{"Line"} + items(4)), 1)},
          {"4", nullptr, "", false, tables(r.record(t(4) + "_Detail_1", items(13)), 3)},
          {"5", r.record(t(5) + "_Main", {"Remark"}), "Remark", true,
           tables(r.record(t(5) + "_Detail_1", lineMoney), 1)},
          {"6", nullptr, "", false, tables(r.record(t(6) + "_Detail_1", items(15)), 3)},
          {"7", r.record(t(7) + "_Main", items(10) + Names{"Remark"}), "MainTable", false,
           tables(r.record(t(7) + "_Detail_1", items(5)), 2)},
          {"8", r.record(t(8) + "_Main", items(3)), "Remark", false,
           tables(r.record(t(8) + "_Detail_1", items(5)), 4)},
          {"9", r.record(t(9) + "_Main", items(5)), "Remark", false,
           tables(r.record(t(9) + "_Detail_1", items(4)), 1)},
          {"10", r.record(t(10) + "_Main", {"Remark"}), "Remark", true,
           tables(r.record(t(10) + "_Detail_1", items(5)), 1)},
          {"11", nullptr, "", false,
           tables(r.record(t(11) + "_Detail_1", Names{"Line"} + items(5)), 1)},
      };
      // Its non-empty attributes make saveMaterial wrap each block in a Table element and make
      // readMaterial look blocks up by attribute.
      r.materials.push_back({"SB016", "01", A::FlatTaxPay, std::move(blocks)});
    }

    // Summary tax lines: which row element feeds each summary element.
    const Source E = kEmpty;
    auto rule = [](size_t table, std::vector<Source> s) { return LineRule{table, std::move(s)}; };
    // Sources follow the element order named above LineRule. For SB001: TaxTypeCode is the first
    // two characters of Item_0, TaxItemCode is Item_0, ArticleItemCode is Item_1, TaxBasis is
    // Item_4, TaxationNum is empty, and so on up to TaxFinal from Item_12.
    r.summaries["SB001"] = {"SB001", {rule(0, {L("Item_0", 2), I(0), I(1), I(4), E, I(8), I(9), I(11), I(13), I(10), I(12)})}};
    r.summaries["SB002"] = {"SB002", {rule(0, {L("Item_0", 2), L("Item_0", 4), I(0), E, I(2), I(3), I(4), I(7), I(9), I(6), I(8)})}};
    r.summaries["SB003"] = {"SB003", {rule(0, {I(0), L("Item_1", 4), I(1), I(2), E, I(3), I(4), I(6), I(8), I(5), I(7)})}};
    r.summaries["SB004"] = {"SB004", {rule(0, {L("Item_0", 2), I(0), I(1), I(2), E, I(3), I(5), I(4), I(9), I(8), I(10)})}};
    // No rules: writeTaxLines takes its fromLines branch and fillFromAbstract skips the type.
    r.summaries["SB005"] = {"SB005", {}, true};
    r.summaries["SB007"] = {"SB007", {rule(0, {L("Item_2", 2), L("Item_2", 4), I(2), I(8), I(1), I(9), I(11), I(7), E, E, I(12)})}};
    // DerateTaxItemCode comes from the row's extra, which fillFromAbstract restores from this same
    // summary element on reading.
    r.summaries["SB008"] = {"SB008", {rule(0, {I(1), L("Item_2", 4), I(2), I(3), E, I(4), I(5), I(7), Fd("DerateTaxItemCode"), I(6), I(8)})}};
    // Table 0 and table 1 rows each yield lines, table 0 first. The three codes come from the row
    // extras.
    const Summary house = {"SB009",
                           {rule(0, {Fd("TaxTypeCode"), Fd("TaxItemCode"), Fd("ArticleItemCode"), I(2), E, E, I(5), I(8), I(10), I(7), I(9)}),
                            rule(1, {Fd("TaxTypeCode"), Fd("TaxItemCode"), Fd("ArticleItemCode"), I(2), E, I(3), I(5), I(7), I(9), I(6), I(8)})}};
    r.summaries["SB009"] = house;
    r.summaries["SB013"] = house;  // deadlines looked up with the SB009 code
    const std::vector<Source> vehicle = {L("Item_0", 2), L("Item_0", 4), I(0), E, I(2), I(3), I(5), I(8), I(10), I(7), I(9)};
    // An empty deadline code leaves Declareterm and PaymentTerm empty on every SB010 line.
    r.summaries["SB010"] = {"", {rule(0, vehicle)}};  // no deadlines for SB010
    r.summaries["SB011"] = {"SB011", {rule(0, vehicle)}};
    r.summaries["SB027"] = {"SB027", {rule(0, vehicle)}};
    return r;
  }();
  return reg;
}

// at() throws for a code without summary rules. It is only reached for TaxLines types, and each of
// those has an entry above.
const Summary& summaryOf(const std::string& code) { return registry().summaries.at(code); }

}  // namespace

// Matches code and data class together, by linear search; nullptr when no type matches both.
const MaterialLayout* materialLayout(const std::string& dataClass, const std::string& typeCode) {
  for (const MaterialLayout& m : registry().materials)
    if (m.code == typeCode && m.dataClass == dataClass) return &m;
  return nullptr;
}

// The pointers stay valid for the program's life, as the registry is static.
std::vector<const MaterialLayout*> materialLayouts() {
  std::vector<const MaterialLayout*> out;
  for (const MaterialLayout& m : registry().materials) out.push_back(&m);
  return out;
}

// Throws quill::Error for a name no layout was registered under.
const RecordLayout& recordLayout(std::string_view name) {
  auto it = registry().byName.find(name);
  if (it == registry().byName.end()) throw Error("未知的记录类型 " + std::string(name));
  return *it->second;
}

// One TableContent per block: an all-empty main record where the block has one, and one row list
// per detail table with no rows. The result passes checkShape.
MaterialContent emptyContent(const MaterialLayout& layout) {
  MaterialContent content;
  for (const BlockLayout& b : layout.blocks) {
    TableContent t;
    if (b.main) t.main.emplace(*b.main);
    t.details.resize(b.details.size());
    content.tables.push_back(std::move(t));
  }
  return content;
}

// ---- Writing ------------------------------------------------------------------

namespace {

// Compares layouts by address, not by name. Records must be built from the registry's own layouts,
// as emptyContent and readBlock do, or saving throws.
void checkShape(const MaterialLayout& layout, const MaterialContent& content) {
  auto wrong = [&](const std::string& what) {
    return Error("材料 " + layout.code + " 的内容与格式不符：" + what);
  };
  if (content.tables.size() != layout.blocks.size()) throw wrong("表的个数");
  for (size_t b = 0; b < layout.blocks.size(); ++b) {
    const BlockLayout& bl = layout.blocks[b];
    const TableContent& tc = content.tables[b];
    if (bool(bl.main) != tc.main.has_value() || (tc.main && &tc.main->layout() != bl.main))
      throw wrong("主表");
    if (tc.details.size() != bl.details.size()) throw wrong("明细表的个数");
    for (size_t d = 0; d < bl.details.size(); ++d)
      for (const Record& row : tc.details[d])
        if (&row.layout() != bl.details[d].row) throw wrong(bl.details[d].element + " 的行");
  }
}

// row[s.field] throws when the row's layout lacks the field.
std::string sourced(const Record& row, const Source& s) {
  if (s.field.empty()) return {};
  const std::string& v = row[s.field];
  return s.left ? leftChars(v, s.left) : v;
}

// Only the first block is summarised. The head goes under MainTable, and each Detail under
// DetailTable is one tax line.
void writeTaxLines(xml::Node abstract, const MaterialLayout& layout, const MaterialContent& content,
                   const RSimpleInfo& entry, const Dictionaries& d) {
  xml::Node main = abstract.append("MainTable");
  main.append("DataClassCode", entry.DataClassCode);
  main.append("MaterialTypeCode", entry.MaterialTypeCode);
  main.append("MaterialId", entry.MaterialId);
  main.append("UserId", entry.UserId);
  const TableContent& block = content.tables.front();
  // A block without a main record gives an empty TaxRegCode.
  main.append("TaxRegCode", block.main ? (*block.main)["TaxRegCode"] : std::string());
  main.append("BankCode", entry.BankCode);
  main.append("BankAccount", entry.BankAccount);
  xml::Node lines = abstract.append("DetailTable");

  const Summary& summary = summaryOf(layout.code);
  // Both deadlines are looked up once per file and repeated on every line.
  const std::string declare =
      summary.deadlineCode.empty()
          ? std::string()
          : getDeclareTerm(d, summary.deadlineCode, entry.TaxTermBegin, entry.TaxTermEnd);
  const std::string payment =
      summary.deadlineCode.empty()
          ? std::string()
          : getPaymentTerm(d, summary.deadlineCode, entry.TaxTermBegin, entry.TaxTermEnd);
  static const char* const kLineElements[] = {"TaxTypeCode", "TaxItemCode", "ArticleItemCode",
                                              "TaxBasis", "TaxationNum", "TaxRate", "TaxDue",
                                              "TaxDeduct", "DerateTaxItemCode", "TaxReduce",
                                              "TaxFinal"};
  auto line = [&](const std::vector<std::string>& v) {
    xml::Node l = lines.append("Detail");
    l.append("Declareterm", declare);
    l.append("TaxTermBegin", entry.TaxTermBegin);
    l.append("TaxTermEnd", entry.TaxTermEnd);
    l.append("PaymentTerm", payment);
    // DerateReasonCode is written empty just before DerateTaxItemCode, so each Detail holds four
    // head elements and twelve line elements. v needs at least eleven values.
    for (size_t i = 0; i < 11; ++i) {
      if (i == 8) l.append("DerateReasonCode", "");
      l.append(kLineElements[i], v[i]);
    }
  };

  // Assumes the main record is present, as SB005's layout has one.
  if (summary.fromLines) {
    // One line from the main record's article item and numbered rows.
    const Record& m = *block.main;
    // Line is compared as exact text, so a row numbered "07" does not match 7. A number with no
    // row gives an empty value.
    auto lineItem = [&](int n) {
      std::string value;
      for (const Record& row : block.details.front())
        if (row["Line"] == std::to_string(n)) value = row["Item_0"];  // the last such row wins
      return value;
    };
    const std::string article = m["ArticleItem"];
    line({leftChars(article, 2), leftChars(article, 4), article, lineItem(7), "", lineItem(8),
          lineItem(9), "", "", lineItem(11), lineItem(12)});
    return;
  }
  // Lines follow rule order, then row order. fillFromAbstract depends on this order to pair rows
  // with lines.
  for (const LineRule& rule : summary.lines)
    for (const Record& row : block.details[rule.detailTable]) {
      std::vector<std::string> v;
      for (const Source& s : rule.sources)
        v.push_back(sourced(row, s));
      line(v);
    }
}

// FlatTaxPay writes the amount as TaxPay followed by TaxRegCode; FlatTaxFinal writes TaxFinal.
// readMaterialFacts accepts either name.
void writeFlat(xml::Node abstract, const MaterialLayout& layout, const MaterialContent& content,
               const RSimpleInfo& entry) {
  abstract.append("DataClassCode", entry.DataClassCode);
  abstract.append("MaterialTypeCode", entry.MaterialTypeCode);
  abstract.append("MaterialId", entry.MaterialId);
  abstract.append("UserId", entry.UserId);
  abstract.append("TaxTermBegin", entry.TaxTermBegin);
  abstract.append("TaxTermEnd", entry.TaxTermEnd);
  if (layout.abstract == AbstractKind::FlatTaxPay) {
    abstract.append("TaxPay", entry.TaxFinal);
    abstract.append("BankCode", entry.BankCode);
    abstract.append("BankAccount", entry.BankAccount);
    const std::optional<Record>& main = content.tables.front().main;
    abstract.append("TaxRegCode", main ? (*main)["TaxRegCode"] : std::string());
  } else {
    abstract.append("TaxFinal", entry.TaxFinal);
    abstract.append("BankCode", entry.BankCode);
    abstract.append("BankAccount", entry.BankAccount);
  }
}

// Writes declared fields only, in layout order; extras are never written here.
void writeRecord(xml::Node parent, const Record& r) {
  const RecordLayout& l = r.layout();
  for (size_t i = 0; i < l.fields.size(); ++i) parent.append(l.fields[i], r.at(i));
}

// checkShape has already ensured that content.main exists whenever layout.main does. A text main
// writes only its first field.
void writeBlock(xml::Node parent, const BlockLayout& layout, const TableContent& content) {
  if (layout.main) {
    if (layout.mainIsText)
      parent.append(layout.mainElement, content.main->at(0));
    else
      writeRecord(parent.append(layout.mainElement), *content.main);
  }
  // Every detail table element is written, even one with no rows.
  for (size_t d = 0; d < layout.details.size(); ++d) {
    xml::Node table = parent.append(layout.details[d].element);
    for (const Record& row : content.details[d]) writeRecord(table.append("Detail"), row);
  }
}

// The element that carries a dictionary's version: its recorded name, or the
// file's stem when the dictionary came without a usable name.
std::string versionElement(const RVersionRecord& v, const DictionaryInfo& info) {
  // Otherwise the last four characters of the dictionary file name are dropped, so "names.dat"
  // gives "names".
  if (xml::isValidName(v.Name)) return v.Name;
  std::string stem = info.file;
  return stem.substr(0, stem.size() - 4);
}

}  // namespace

// Returns nullopt for an unknown type and nothing is written. A shape mismatch or incomplete
// dictionaries throw before the index is touched. The callback receives the path and version from
// addOrReplaceIndexEntry, and the returned file name comes from that call.
std::optional<std::string> saveMaterial(const MaterialContent& content, const RSimpleInfo& entry,
                                        const Dictionaries& dictionaries) {
  const MaterialLayout* layout = materialLayout(entry.DataClassCode, entry.MaterialTypeCode);
  if (!layout) return std::nullopt;
  checkShape(*layout, content);
  if (!dictionaries.complete())
    throw Error("字典表不完整，无法保存材料：请先进行数据同步。");
  // versions()[i] is paired with dictionaryInfos()[i], so both lists must be in the same order.
  const std::vector<RVersionRecord> versions = dictionaries.versions();

  IndexSave saved = addOrReplaceIndexEntry(entry, [&](const std::string& path,
                                                      const std::string& version) {
    xml::Document doc = xml::Document::create(layout->code);
    xml::Node root = doc.root();
    xml::Node v = root.append("version");
    v.append("self", version);
    for (size_t i = 0; i < versions.size(); ++i)
      v.append(versionElement(versions[i], dictionaryInfos()[i]), versions[i].Version);

    // Abstract is written before UploadDataContent, because readMaterialFacts stops reading at
    // UploadDataContent.
    xml::Node abstract = root.append("Abstract");
    if (layout->abstract == AbstractKind::TaxLines)
      writeTaxLines(abstract, *layout, content, entry, dictionaries);
    else
      writeFlat(abstract, *layout, content, entry);

    xml::Node upload = root.append("UploadDataContent");
    for (size_t b = 0; b < layout->blocks.size(); ++b) {
      const BlockLayout& block = layout->blocks[b];
      xml::Node parent = upload;
      // Attributed blocks go inside Table elements carrying Table="n"; an unattributed block
      // writes its elements straight into UploadDataContent.
      if (!block.attribute.empty()) {
        parent = upload.append("Table");
        parent.setAttribute("Table", block.attribute);
      }
      writeBlock(parent, block, content.tables[b]);
    }
    doc.save(path);
  });
  return saved.fileName;
}

// ---- Reading ------------------------------------------------------------------

namespace {

// Where the element of a given name goes in a record: a field, or an extra
// read from an older element. npos when it has no place.
size_t slotOf(const RecordLayout& l, std::string_view element, size_t hint) {
  // A file written in layout order finds each element at the slot after the previous one, so the
  // common case skips the search.
  if (hint < l.fields.size() && l.fields[hint] == element) return hint;
  for (size_t i = 0; i < l.fields.size(); ++i)
    if (l.fields[i] == element) return i;
  // Only extras with a readFrom match. An "Abstract/..." readFrom contains a slash, which no XML
  // element name can hold, so such extras are filled only by fillFromAbstract.
  for (size_t i = 0; i < l.extras.size(); ++i)
    if (!l.extras[i].readFrom.empty() && l.extras[i].readFrom == element) return l.fields.size() + i;
  return std::string::npos;
}

// Reads the children of the element the reader stands on into a record, by
// element name; the first element of a name counts. Leaves the reader on the
// element's end.
void readRecord(xml::Reader& r, Record& rec) {
  // An empty element leaves every value as it was.
  if (r.isEmptyElement()) return;
  const int depth = r.depth();
  // Marks filled slots, so a repeated element name is ignored after its first occurrence.
  std::vector<bool> seen(rec.layout().size());
  std::string* field = nullptr;
  size_t hint = 0;
  while (r.read()) {
    const int d = r.depth();
    if (r.isEndElement() && d == depth) return;
    if (r.isStartElement() && d == depth + 1) {
      field = nullptr;
      size_t slot = slotOf(rec.layout(), r.name(), hint);
      // Unknown or repeated elements leave field null, and their text is dropped.
      if (slot != std::string::npos && !seen[slot]) {
        seen[slot] = true;
        field = &rec.at(slot);
        hint = slot + 1;
      }
      // An empty child has no text to collect.
      if (r.isEmptyElement()) field = nullptr;
    } else if (r.isText() && d == depth + 2 && field) {
      field->append(r.value());
    } else if (r.isEndElement() && d == depth + 1) {
      field = nullptr;
    }
  }
}

// Reads one block whose children stand one level below the reader's element.
void readBlock(xml::Reader& r, const BlockLayout& layout, TableContent& out) {
  // Returns with the reader on this element's end, or on the element itself when it is empty.
  if (r.isEmptyElement()) return;
  const int depth = r.depth();
  while (r.read()) {
    if (r.isEndElement() && r.depth() == depth) return;
    if (!r.isStartElement() || r.depth() != depth + 1) continue;
    const std::string_view name = r.name();
    // A text main keeps the element's whole text in its first field.
    if (layout.main && name == layout.mainElement) {
      if (layout.mainIsText)
        out.main->at(0) = r.elementText();
      else
        readRecord(r, *out.main);
      continue;
    }
    size_t table = layout.details.size();
    for (size_t d = 0; d < layout.details.size(); ++d)
      if (name == layout.details[d].element) table = d;
    // Elements that are neither the main element nor a detail table, and empty detail tables, are
    // skipped whole.
    if (table == layout.details.size() || r.isEmptyElement()) {
      r.skipElement();  // what is not ours
      continue;
    }
    // One record per child element of the detail table.
    const int tableDepth = r.depth();
    while (r.read()) {
      if (r.isEndElement() && r.depth() == tableDepth) break;
      if (r.isStartElement() && r.depth() == tableDepth + 1) {
        Record& row = out.details[table].emplace_back(*layout.details[table].row);
        readRecord(r, row);
      }
    }
  }
}

// The tax lines of a file's summary (Abstract/DetailTable/Detail), each as
// its elements' texts. Leaves the reader on the Abstract's end.
using AbstractLine = std::map<std::string, std::string, std::less<>>;
// Only DetailTable children of Abstract are read: Detail elements at depth+2, their elements at
// depth+3. A repeated element in a line keeps the later text.
std::vector<AbstractLine> readAbstractLines(xml::Reader& r) {
  std::vector<AbstractLine> lines;
  if (r.isEmptyElement()) return lines;
  const int depth = r.depth();
  bool inLines = false;
  while (r.read()) {
    if (r.isEndElement() && r.depth() == depth) break;
    if (!r.isStartElement()) continue;
    if (r.depth() == depth + 1) {
      inLines = r.name() == "DetailTable";
    } else if (!inLines) {
      continue;
    } else if (r.depth() == depth + 2) {
      lines.emplace_back();
    } else if (r.depth() == depth + 3 && !lines.empty()) {
      const std::string name(r.name());
      lines.back()[name] = r.elementText();
    }
  }
  return lines;
}

// Extras read back from the summary ("Abstract/<element>"): the summary holds
// one line per row, in the order the writer made them, so a row finds its
// line by position. A field the content already gave is kept.
void fillFromAbstract(const MaterialLayout& layout, const std::vector<AbstractLine>& lines,
                      MaterialContent& content) {
  static constexpr std::string_view kPrefix = "Abstract/";
  // Only tax-line types can hold summary-only extras.
  if (lines.empty() || layout.abstract != AbstractKind::TaxLines || content.tables.empty()) return;
  const auto& summaries = registry().summaries;
  const auto found = summaries.find(layout.code);
  // SB005's single line does not match rows one to one, so nothing is restored for it.
  if (found == summaries.end() || found->second.fromLines) return;
  size_t at = 0;
  for (const LineRule& rule : found->second.lines) {
    if (rule.detailTable >= content.tables.front().details.size()) return;
    for (Record& row : content.tables.front().details[rule.detailTable]) {
      // When the file holds fewer lines than rows, the remaining rows keep their values; surplus
      // lines are ignored.
      if (at >= lines.size()) return;
      const AbstractLine& line = lines[at++];
      const RecordLayout& l = row.layout();
      for (size_t i = 0; i < l.extras.size(); ++i) {
        const std::string_view from = l.extras[i].readFrom;
        // Only extras read from the summary are handled here. SB008's "Abstract/DerateTaxItemCode"
        // looks up DerateTaxItemCode in its line; the house extras, read from Item_11 and similar,
        // are skipped.
        if (from.substr(0, kPrefix.size()) != kPrefix) continue;
        const auto value = line.find(from.substr(kPrefix.size()));
        std::string& field = row.at(l.fields.size() + i);
        if (value != line.end() && field.empty()) field = value->second;
      }
    }
  }
}

}  // namespace

// Returns nullopt for an unknown type. Throws when the file name is not a single safe path
// component or when the root element is not the type's code.
std::optional<MaterialContent> readMaterial(const std::string& fileName, const std::string& userId,
                                            const std::string& dataClass,
                                            const std::string& typeCode) {
  const MaterialLayout* layout = materialLayout(dataClass, typeCode);
  if (!layout) return std::nullopt;
  if (!isSafePathComponent(fileName))
    throw Error("材料文件名“" + fileName + "”不在用户文件夹内，已拒绝打开。");
  const std::string path = userFolder(userId) + fileName;

  MaterialContent content = emptyContent(*layout);
  xml::Reader r(path);
  // Skips declarations and other nodes before the root element.
  bool have = r.read();
  while (have && !r.isStartElement()) have = r.read();
  if (!have || r.name() != layout->code)
    throw Error("文件“" + path + "”不是" + layout->code + "材料文件。");
  // In the registry, a type either has one block with an empty attribute or attributes on all its
  // blocks (SB016), so the first block decides.
  const bool blocksByAttribute = !layout->blocks.front().attribute.empty();
  if (r.isEmptyElement()) return content;
  std::vector<AbstractLine> abstractLines;
  while (r.read()) {
    // Only the root's direct children are considered; anything but Abstract and UploadDataContent
    // is skipped.
    if (!r.isStartElement() || r.depth() != 1) continue;
    // The summary is kept aside and used only after all rows exist, wherever it appears in the
    // file.
    if (r.name() == "Abstract") {
      abstractLines = readAbstractLines(r);
      continue;
    }
    if (r.name() != "UploadDataContent") {
      r.skipElement();
      continue;
    }
    // For single-block types, UploadDataContent itself is the block's parent element.
    if (!blocksByAttribute) {
      readBlock(r, layout->blocks.front(), content.tables.front());
      continue;
    }
    if (r.isEmptyElement()) continue;
    while (r.read()) {
      if (r.isEndElement() && r.depth() == 1) break;
      if (!r.isStartElement() || r.depth() != 2) continue;
      // Each block is found by its exact attribute: table "1" never takes "10".
      size_t block = layout->blocks.size();
      // Children that are not Table elements, or whose attribute matches no block, are skipped
      // whole.
      if (r.name() == "Table") {
        const std::string number = r.attribute("Table");
        for (size_t b = 0; b < layout->blocks.size(); ++b)
          if (layout->blocks[b].attribute == number) block = b;
      }
      if (block == layout->blocks.size()) {
        r.skipElement();
        continue;
      }
      readBlock(r, layout->blocks[block], content.tables[block]);
    }
  }
  // Runs after all content is read, since extras are matched to rows by position.
  fillFromAbstract(*layout, abstractLines, content);
  return content;
}

// ---- Facts for repairing the index ----------------------------------------------

namespace {

// The local day a file was last written, "yyyy-mm-dd"; empty when unknown.
std::string writtenOn(const std::string& path) {
  // Any filesystem error yields an empty text instead of throwing.
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return {};
  const std::time_t secs =
      std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t));
  std::tm local{};
  // Uses the local time zone; tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  if (!localtime_r(&secs, &local)) return {};
  return isoText(Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

}  // namespace

// Returns nullopt when the file has no element or its root names no registered type; the data
// class is not checked here.
std::optional<MaterialFacts> readMaterialFacts(const std::string& path) {
  xml::Reader r(path);
  bool have = r.read();
  while (have && !r.isStartElement()) have = r.read();
  if (!have) return std::nullopt;
  const std::string code(r.name());
  const std::vector<const MaterialLayout*> layouts = materialLayouts();
  if (std::none_of(layouts.begin(), layouts.end(),
                   [&](const MaterialLayout* l) { return l->code == code; }))
    return std::nullopt;

  MaterialFacts f;
  // Defaults to the root's name and is replaced when the summary gives a MaterialTypeCode.
  f.MaterialTypeCode = code;
  // Summary fields: flat under Abstract, or under Abstract/MainTable with the
  // amounts on Abstract/DetailTable/Detail lines.
  auto take = [&](std::string_view name, std::string text) {
    // Unknown names are ignored. A TaxFinal or TaxPay element sets hasTaxFinal even when its text
    // is empty, which blocks the line total below.
    if (name == "DataClassCode") f.DataClassCode = std::move(text);
    else if (name == "MaterialTypeCode") f.MaterialTypeCode = std::move(text);
    else if (name == "MaterialId") f.MaterialId = std::move(text);
    else if (name == "TaxTermBegin") f.TaxTermBegin = std::move(text);
    else if (name == "TaxTermEnd") f.TaxTermEnd = std::move(text);
    else if (name == "BankCode") f.BankCode = std::move(text);
    else if (name == "BankAccount") f.BankAccount = std::move(text);
    else if (name == "TaxFinal" || name == "TaxPay") {
      f.TaxFinal = std::move(text);
      f.hasTaxFinal = true;
    }
  };
  // mpq_class is a GMP rational, so amounts are summed exactly.
  mpq_class lineTotal = 0;
  bool lines = false, linesAreNumbers = true;
  // parents[d] holds the name of the current ancestor at depth d, for depths 0 to 3.
  std::string parents[4];
  if (!r.isEmptyElement()) {
    while (r.read()) {
      if (!r.isStartElement()) continue;
      const int d = r.depth();
      const std::string name(r.name());
      if (d < 4) parents[d] = name;
      if (d == 1) {
        // Summary elements after UploadDataContent are never seen; the writer puts Abstract first.
        if (name == "UploadDataContent") break;  // the content is not needed
        if (name != "version" && name != "Abstract") r.skipElement();
        continue;
      }
      if (parents[1] == "version") {
        // Only the file's own version is kept; the dictionary versions are skipped.
        if (d == 2 && name == "self") f.Version = r.elementText();
        else r.skipElement();
      } else if (d == 2 && (name == "MainTable" || name == "DetailTable")) {
        // Container elements are entered, and their children are handled at the next depth.
        continue;
      } else if (d == 2 || (d == 3 && parents[2] == "MainTable")) {
        // Flat summaries keep their fields directly under Abstract, and tax-line summaries under
        // Abstract/MainTable.
        take(name, r.elementText());
      } else if (d == 3 && parents[2] == "DetailTable") {
        lines = true;
      } else if (d == 4 && parents[2] == "DetailTable") {
        std::string text = r.elementText();
        if (name == "TaxFinal") {
          // Empty amounts add nothing; one non-numeric amount cancels the total. "10.5", "" and
          // "2" give 12.5, while "abc" gives none.
          if (isNumber(text)) lineTotal += parseNumber(text);
          else if (!text.empty()) linesAreNumbers = false;
        } else if ((name == "TaxTermBegin" && f.TaxTermBegin.empty()) ||
                   (name == "TaxTermEnd" && f.TaxTermEnd.empty())) {
          take(name, std::move(text));
        }
      } else {
        // Anything deeper, or outside the places above, is skipped whole.
        r.skipElement();
      }
    }
  }
  // A return's amount is the total of its tax lines.
  if (lines && !f.hasTaxFinal && linesAreNumbers) {
    f.TaxFinal = fixedText(lineTotal, 2);
    f.hasTaxFinal = true;
  }
  // The declare date comes from the file's last write day, not from its content.
  f.DeclareDate = writtenOn(path);
  return f;
}

FolderRecovery recoverUserFolder(const std::string& userId) {
  FolderRecovery out;
  const std::string folder = userFolder(userId);
  std::error_code ec;
  // A missing folder yields an empty FolderRecovery, and repairIndex is not called.
  if (!std::filesystem::is_directory(folder, ec)) return out;
  // Each file is read through readMaterialFacts, and the count of removed temporary files is
  // written into the result.
  out.index = repairIndex(userId, readMaterialFacts, &out.temporaryFilesRemoved);
  return out;
}

}  // namespace quill
