#include "store/receipts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "support/program_folder.h"

namespace quill {

using testing::ProgramFolder;

namespace {

const std::string kFolder = "xml/u1/";

RSimpleInfo entry(const std::string& id, const std::string& version) {
  RSimpleInfo e;
  e.MaterialId = id;
  e.MaterialTypeCode = "SB001";
  e.MaterialTypeName = "营业税纳税申报表";
  e.FileName = "SB0012026110120261130001.xml";
  e.Version = version;
  return e;
}

struct Folder {
  ProgramFolder program;
  Folder() { std::filesystem::create_directories(kFolder); }
};

}  // namespace

TEST(Receipts, KeptAndFoundByMaterialNewestFirst) {
  Folder f;
  EXPECT_TRUE(readReceipts(kFolder).empty());
  EXPECT_FALSE(receiptFor(kFolder, "A"));

  const Receipt first = makeReceipt("1", "申报成功 <已受理> & 入库", "2026-12-01 09:00:00", "declare", "u1",
                                    {entry("A", "1"), entry("B", "1")});
  const Receipt second = makeReceipt("4", "第二次", "2026-12-02 10:00:00", "declare", "u1", {entry("A", "2")});
  addReceipt(kFolder, first);
  addReceipt(kFolder, second);
  EXPECT_EQ(readReceipts(kFolder), (std::vector<Receipt>{first, second})) << "round trip, markup kept";
  EXPECT_EQ(receiptFor(kFolder, "A"), second);
  EXPECT_EQ(receiptFor(kFolder, "B"), first);
  EXPECT_FALSE(receiptFor(kFolder, "C"));
  EXPECT_FALSE(receiptFor(kFolder, "")) << "an unsaved material has no receipt";
  EXPECT_EQ(latestReceipts(kFolder).at("A").materials.front().Version, "2");
  EXPECT_EQ(receiptText(second), "回执：2026-12-02 10:00:00 服务器受理，结果代码 4，第二次");
}

// What the server says cannot break the file: a message too long is cut, one
// that is no UTF-8 or holds control characters is still kept.
TEST(Receipts, ServerTextIsBoundedAndStorable) {
  Folder f;
  const std::string longMessage(kReceiptMessageMaxChars + 10, 'x');
  struct Case {
    std::string dealMsg;
    std::string kept;
  } cases[] = {
      {longMessage, std::string(kReceiptMessageMaxChars, 'x') + "…"},
      {"ok\x01\x1f", "ok  "},
      {"\xff\xfe bad", "（无法识别的文字）"},
      {"多行\n消息", "多行\n消息"},
  };
  for (const Case& c : cases) {
    addReceipt(kFolder, makeReceipt("1", c.dealMsg, "t", "declare", "u1", {entry("A", "1")}));
    EXPECT_EQ(readReceipts(kFolder).back().dealMsg, c.kept);
  }
}

// A receipts file that cannot be read is set aside whole, never lost, and a
// new one begins; the count of receipts kept is bounded, oldest dropped.
TEST(Receipts, UnreadableFileIsSetAsideAndTheCountIsBounded) {
  Folder f;
  for (const char* bad : {"<Receipts><Receipt>", "<Other/>"}) {
    ProgramFolder::write(kFolder + kReceiptsFile, bad);
    EXPECT_THROW(readReceipts(kFolder), Error);
    EXPECT_FALSE(receiptFor(kFolder, "A")) << "a lookup never fails";
    addReceipt(kFolder, makeReceipt("1", "m", "t", "declare", "u1", {entry("A", "1")}));
    EXPECT_EQ(readReceipts(kFolder).size(), 1u);
  }
  EXPECT_EQ(ProgramFolder::read(kFolder + kReceiptsFile + ".bad"), "<Receipts><Receipt>");
  EXPECT_EQ(ProgramFolder::read(kFolder + kReceiptsFile + ".bad2"), "<Other/>");

  std::string big = "<Receipts>";
  while (big.size() <= kReceiptsMaxBytes) big += "<Receipt><Result>1</Result></Receipt>";
  ProgramFolder::write(kFolder + kReceiptsFile, big + "</Receipts>");
  EXPECT_THROW(readReceipts(kFolder), Error) << "a file over the bound is refused, not read";

  // A file already at the bound (written by hand): one more drops the oldest.
  std::string full = "<Receipts>";
  for (size_t i = 0; i < kReceiptsKept; ++i)
    full += "<Receipt><Result>" + std::to_string(i) + "</Result></Receipt>";
  ProgramFolder::write(kFolder + kReceiptsFile, full + "</Receipts>");
  addReceipt(kFolder, makeReceipt("new", "m", "t", "declare", "u1", {entry("A", "1")}));
  const std::vector<Receipt> kept = readReceipts(kFolder);
  ASSERT_EQ(kept.size(), kReceiptsKept);
  EXPECT_EQ(kept.front().result, "1");
  EXPECT_EQ(kept.back().result, "new");
}

// Receipts of large batches: as the file grows it stays within its own read
// bound, the oldest receipts going first, and is never set aside for its
// size; a file an earlier version let grow past the bound is cut back.
TEST(Receipts, GrowthKeepsOneReadableFileWithTheNewestReceipts) {
  Folder f;
  InfoList batch;
  for (int i = 0; i < 300; ++i) {
    RSimpleInfo e = entry("5B0C6F3E-2A41-4C7D-9E15-" + std::to_string(100000000000 + i), "3");
    e.FileName = "SB00120261101" + std::to_string(100 + i) + ".xml";
    batch.push_back(e);
  }
  auto upload = [&](int n) {
    return makeReceipt(std::to_string(n), "申报成功，已受理", "2026-12-01 09:00:00", "declare", "u1", batch);
  };
  const auto fileSize = [] { return std::filesystem::file_size(kFolder + kReceiptsFile); };

  // As an earlier version left it: one batch past the bound.
  std::string grown = "<Receipts>";
  while (grown.size() <= kReceiptsMaxBytes) {
    grown += "<Receipt><Result>-1</Result>";
    for (const RSimpleInfo& m : batch) grown += "<Material><MaterialId>" + m.MaterialId + "</MaterialId></Material>";
    grown += "</Receipt>";
  }
  ProgramFolder::write(kFolder + kReceiptsFile, grown + "</Receipts>");
  ASSERT_GT(fileSize(), kReceiptsMaxBytes);

  for (int n = 0; n < 400; ++n) {
    addReceipt(kFolder, upload(n));
    ASSERT_LE(fileSize(), kReceiptsMaxBytes) << "after upload " << n;
  }
  const std::vector<Receipt> kept = readReceipts(kFolder);
  ASSERT_GT(kept.size(), 50u);
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].result, std::to_string(400 - kept.size() + i));
  EXPECT_EQ(kept.back(), upload(399));
  for (const auto& e : std::filesystem::directory_iterator(kFolder))
    EXPECT_EQ(e.path().filename().string(), kReceiptsFile) << "nothing set aside";
}

}  // namespace quill
