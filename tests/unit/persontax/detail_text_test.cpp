// Detail text files: the field split, faulty lines, the code page, and an
// export that imports back field for field.
#include "persontax/detail_text.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "persontax/detail.h"
#include "support/program_folder.h"

namespace quill::persontax {
namespace {

using Fields = std::vector<std::string>;

// Commas, semicolons and tabs separate, and fields are trimmed; spaces inside a field stay when
// commas separate. Only in a line of nothing but spaces do runs of spaces separate, and leading or
// trailing ones then add no empty field.
TEST(DetailText, SplitsFields) {
  struct Case {
    std::string line;
    Fields fields;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a,,c", {"a", "", "c"}},              // an empty field stays a field
      {",a", {"", "a"}},                     // a leading separator: an empty first field
      {"张 三,x", {"张 三", "x"}},            // spaces belong to the field where commas separate
      {"a;b\tc", {"a", "b", "c"}},
      {" a , b ", {"a", "b"}},
      {"a  b   c", {"a", "b", "c"}},         // only spaces: runs of them separate
      {"  a b ", {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitDetailLine(c.line), c.fields) << c.line;
}

TEST(DetailText, ParsesLinesAndNamesTheFaultyOne) {
  const std::string good = "1,张三,156,,070101,1,1,3,0.03,0,0,0.03";
  // The blank line between the two records still yields a row with all twelve values empty, so
  // three rows come back, not two.
  Rows rows = parseDetailText(good + "\r\n\r\n" + good);  // a blank line in the middle
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["Name"], "张三");
  EXPECT_EQ(rows[0]["Trade"], "");
  EXPECT_EQ(rows[0]["TaxFinal"], "0.03");
  EXPECT_EQ(rows[1].values(), Fields(12));
  EXPECT_TRUE(parseDetailText("").empty());

  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {good + "\r\n1,2", "导入文件第2行有2个字段，应为12个，未导入任何数据。"},
      {good + "," + "\r\n", "导入文件第1行有13个字段，应为12个，未导入任何数据。"},
      {"1 张 三 156 x 070101 1 1 3 0.03 0 0 0.03", "导入文件第1行有13个字段"},
      {std::string(31, '9') + ",张三,156,,070101,1,1,3,0.03,0,0,0.03",
       "导入文件第1行的证件号码超过30个字符"},
  };
  // Each text must throw Error, and the message is matched only over the expected message's
  // length. A trailing comma adds an empty thirteenth field, and a line without commas splits 张 三
  // at its space, also making thirteen.
  for (const Case& c : cases) {
    try {
      parseDetailText(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message);
    }
  }
}

Rows sample() {
  Rows rows;
  const Fields lines[] = {
      {"110101199001011234", "张 三", "156", "", "070101", "5000.00", "1500.00", "3", "45.00",
       "0.00", "0.00", "45.00"},
      {"A1234567", "Smith John", "840", "01", "070401", "800.00", "0.00", "", "", "0.00", "0.00",
       ""},
  };
  for (const Fields& f : lines) {
    // Values go in by position, so each sample line must list its twelve values in the layout's
    // field order.
    Record r(recordLayout("RPersonalTaxDetail"));
    for (size_t i = 0; i < f.size(); ++i) r.at(i) = f[i];
    rows.push_back(r);
  }
  return rows;
}

TEST(DetailText, ExportImportsBackFieldForField) {
  testing::ProgramFolder folder;
  const Rows rows = sample();
  writeDetailFile("out.txt", rows);
  const std::string bytes = testing::ProgramFolder::read("out.txt");
  EXPECT_NE(bytes.find("\xD5\xC5 \xC8\xFD,156,,070101"), std::string::npos);  // GB2312
  // Even the last line ends in CRLF, and reading the file back must give rows equal to those
  // written.
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_EQ(readDetailFile("out.txt"), rows);
}

TEST(DetailText, ExportRefusesWhatItCannotWriteAndKeepsTheOldFile) {
  testing::ProgramFolder folder;
  testing::ProgramFolder::write("out.txt", "old");
  Rows comma = sample();
  comma[1]["Name"] = "Smith, John";
  Rows foreign = sample();
  foreign[0]["Name"] = "朱镕基";  // 镕 is not in GB2312
  // A comma inside a field, a character GB2312 lacks and a missing folder each fail; afterwards
  // out.txt still holds its old content and no .tmp file is left in the folder.
  EXPECT_THROW(writeDetailFile("out.txt", comma), Error);
  EXPECT_THROW(writeDetailFile("out.txt", foreign), Error);
  EXPECT_THROW(writeDetailFile("no/such/folder/out.txt", sample()), Error);
  EXPECT_EQ(testing::ProgramFolder::read("out.txt"), "old");
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
}

TEST(DetailText, ImportRefusesBadFiles) {
  testing::ProgramFolder folder;
  testing::ProgramFolder::write("bad.txt",
                                "1,a,156,,070101,1,1,3,0.03,0,0,0.03\r\n2,\xFF\xFF,156,,,,,,,,,\r\n");
  // The second line holds bytes the import refuses, and the error must name that line.
  try {
    readDetailFile("bad.txt");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("第2行"), std::string::npos);
  }
  {
    // The inner block closes the stream, flushing it before the file is read. The loop writes one
    // line more than the limit divided by the line length, rounded down, so the file exceeds
    // kMaxImportBytes: with a limit of 1000 and 60-byte lines, 17 lines make 1020 bytes.
    std::ofstream big("big.txt", std::ios::binary);
    const std::string line = "110101199001011234,张三,156,,070101,1,1,3,0.03,0,0,0.03\r\n";
    for (size_t n = 0; n <= kMaxImportBytes / line.size(); ++n) big << line;
  }
  EXPECT_THROW(readDetailFile("big.txt"), Error);
  EXPECT_THROW(readDetailFile("missing.txt"), Error);
  // A missing file is an error, while an empty one yields no rows.
  testing::ProgramFolder::write("empty.txt", "");
  EXPECT_TRUE(readDetailFile("empty.txt").empty());
}

}  // namespace
}  // namespace quill::persontax
