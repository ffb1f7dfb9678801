// The declaration lists' rules: chooser kinds, link cells, the month lists'
// rows, period labels and the upload entries of ticked rows.
#include "store/declaration_lists.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "store/doc_index.h"
#include "support/program_folder.h"

namespace quill {
namespace {

TEST(DeclarationLists, ChooserOffersTwelveKindsInOrder) {
  const auto& kinds = chooserKinds();
  ASSERT_EQ(kinds.size(), 12u);
  EXPECT_EQ(kinds.front().kind, 1);
  EXPECT_STREQ(kinds.front().text, "营业税纳税(解缴)申报表");
  EXPECT_STREQ(kinds[6].text, "水利建设帮困基金文化事业建设费缴费申报表");
  EXPECT_EQ(kinds.back().kind, 27);
  // Kind 6 exists elsewhere but is never offered in the chooser.
  for (const ChooserKind& k : kinds) EXPECT_NE(k.kind, 6) << "not offered";
  // Kind 14 can be viewed but not reopened, and kind 10 cannot be reopened either.
  EXPECT_TRUE(viewableKind(14));
  EXPECT_FALSE(reopenableKind(14));
  EXPECT_FALSE(reopenableKind(10));
}

TEST(DeclarationLists, LinkCellsRoundTripEvenWithMarkupInTheirTexts) {
  // The href and text carry &, < and > and quotes, so the round trip shows linkCell escapes them
  // and parseLinkCell undoes that.
  const std::string cell = linkCell("SB001&<x>.xml", "营业税\"表\"");
  std::string href, text;
  ASSERT_TRUE(parseLinkCell(cell, href, text));
  EXPECT_EQ(href, "SB001&<x>.xml");
  EXPECT_EQ(text, "营业税\"表\"");
  EXPECT_FALSE(parseLinkCell("300.00", href, text));
  // Plain text comes out unchanged inside a centred paragraph.
  EXPECT_EQ(linkCell("SB001", "删除"), "<p align=\"center\"><a href=\"SB001\">删除</a></p>");
}

// Builds an index record in the state its status implies. Status "1" is entered, with no OccurTime
// and the name 已录入. Any other status is uploaded, named 已上传, with OccurTime set to the declare
// date.
RSimpleInfo entry(const std::string& id, const std::string& type, const std::string& begin,
                  const std::string& end, const std::string& declared, const std::string& status) {
  RSimpleInfo e;
  e.MaterialId = id;
  e.DataClassCode = "01";
  e.MaterialTypeCode = type;
  e.TaxTermBegin = begin;
  e.TaxTermEnd = end;
  e.TaxFinal = "12.00";
  e.TaxStutasCode = status;
  e.TaxStutasName = status == "1" ? "已录入" : "已上传";
  e.UserId = "310104000000001";
  e.DeclareDate = declared;
  e.OccurTime = status == "1" ? "" : declared;
  return e;
}

TEST(DeclarationLists, MonthRowsSplitByStatusWithLabelsAndUploadOrder) {
  testing::ProgramFolder folder;
  const std::string user = "310104000000001";
  std::filesystem::create_directories("xml/" + user);
  createUserIndex(user);
  const auto store = [](const RSimpleInfo& e) { addOrReplaceIndexEntry(e); };
  // A, B, C, D and E are declared in May 2024 and F in June. Four May entries have status "1" and
  // become entered rows; E has status "2" and becomes the one declared row.
  store(entry("A", "SB001", "2024-04-01", "2024-06-30", "2024-05-31", "1"));
  store(entry("B", "SB001", "2024-03-01", "2024-03-31", "2024-05-02", "1"));
  store(entry("C", "SB016", "2024-01-01", "2024-12-31", "2024-05-10", "1"));
  store(entry("D", "SB001", "2024-02-01", "2024-04-30", "2024-05-11", "1"));
  store(entry("E", "SB004", "2024-04-01", "2024-04-30", "2024-05-12", "2"));
  store(entry("F", "SB001", "2024-04-01", "2024-04-30", "2024-06-01", "1"));  // next month

  const Date today{2024, 5, 31};
  const InputListRows rows = inputListRows(today, user);
  ASSERT_EQ(rows.entered.size(), 4u);
  ASSERT_EQ(rows.declared.size(), 1u);
  EXPECT_EQ(rows.entered[0][input_list::kNumber], "1");
  EXPECT_EQ(rows.entered[3][input_list::kNumber], "4");
  EXPECT_EQ(rows.entered[0][input_list::kMaterialId], "A");
  std::string href, text;
  // An entered row's action cell links to its material type and reads 删除.
  ASSERT_TRUE(parseLinkCell(rows.entered[0][input_list::kActionOrDate], href, text));
  EXPECT_EQ(href, "SB001");
  EXPECT_EQ(text, "删除");
  EXPECT_EQ(rows.declared[0][input_list::kDateOrStatus], "已上传");

  // The rows come out A, B, D, C with the period label in column 3. April to June gives quarter 2,
  // March alone gives the month, and February to April fits none of the rules. A full calendar
  // year gives just the year.
  const auto declare = declareListRows(today, user);
  ASSERT_EQ(declare.size(), 4u);
  EXPECT_EQ(declare[0][3], "2024年2季度");
  EXPECT_EQ(declare[1][3], "2024年03月");
  // The index keeps its entries by material type.
  EXPECT_EQ(declare[2][3], "") << "February to April matches no rule";
  EXPECT_EQ(declare[3][3], "2024年");

  // The ticks run parallel to the declare rows, so B is dropped and A, D, C remain. Each keeps its
  // type code and DataClassCode from the index.
  const InfoList up = uploadEntries(declare, {true, false, true, true});
  ASSERT_EQ(up.size(), 3u);
  EXPECT_EQ(up[0].MaterialId, "A");
  EXPECT_EQ(up[1].MaterialId, "D");
  EXPECT_EQ(up[2].MaterialTypeCode, "SB016");
  EXPECT_EQ(up[2].DataClassCode, "01");

  // No entry was declared in July 2024, so that month's list is empty.
  EXPECT_TRUE(inputListRows(Date{2024, 7, 1}, user).entered.empty()) << "a new month";
}

}  // namespace
}  // namespace quill
