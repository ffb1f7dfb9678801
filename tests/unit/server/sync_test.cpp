/*
 * Tests how synchronisation compares, stores, queries and fetches materials and dictionaries, each
 * test working inside a ProgramFolder. Each test first builds a Fixture, which creates the user's
 * folder and index that the store and search calls read and write. The helpers vo and dictionary
 * build entries whose XML content repeats their version, so a test can load a stored file and see
 * which version reached disk. states reduces a result list to (id, status) pairs, so expected
 * outcomes fit on one line. Query and fetch run through a fake CommandSender that records each
 * request and answers by its method name.
 */
#include "server/sync.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "store/xml.h"
#include "support/program_folder.h"
#include "support/recording_operator.h"

namespace quill {

namespace fs = std::filesystem;
using testing::ProgramFolder;
using testing::RecordingOperator;

namespace {

// Builds an SB001 material for a one-month period with fixed fields. The version goes both into
// the field and into <version><self>. The euro sign in Remark is absent from GB2312, so storing it
// shows how a character the file encoding lacks survives. Status defaults to empty.
MaterialVO vo(const std::string& id, const std::string& version, const std::string& status = "") {
  MaterialVO v;
  v.materialId = id;
  v.dataClassCode = "01";
  v.materialTypeCode = "SB001";
  v.materialTypeName = "营业税纳税解缴申报表";
  v.taxTermBegin = "2007-01-01";
  v.taxTermEnd = "2007-01-31";
  v.taxFinal = "100.00";
  v.taxStutasCode = "2";
  v.taxStutasName = "已上传";
  v.declareDate = v.occurTime = "2007-02-10";
  v.version = version;
  v.status = status;
  v.content = "<?xml version=\"1.0\" encoding=\"GB2312\"?><SB001><version><self>" + version +
              "</self></version><UploadDataContent><Remark>营业税 €</Remark></UploadDataContent></SB001>";
  return v;
}

// Builds a dictionary entry whose id and type name are both the given name. The owner goes into
// userId: as the dictionary test shows, "shared" lands in xml/ZD_Pub and a user id lands in that
// user's folder. The version is the root's <version> text.
MaterialVO dictionary(const std::string& name, const std::string& version, const std::string& owner) {
  MaterialVO v;
  v.materialId = name;
  v.dataClassCode = kDictionaryClass;
  v.materialTypeName = name;
  v.version = version;
  v.userId = owner;
  v.content = "<?xml version=\"1.0\" encoding=\"GB2312\"?><R><version>" + version +
              "</version><Name>营业税</Name></R>";
  return v;
}

std::vector<std::pair<std::string, std::string>> states(const std::vector<MaterialVO>& list) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const MaterialVO& v : list) out.emplace_back(v.materialId, v.status);
  return out;
}

// The folder member is built before the body runs, so xml/u1 and the user index are created inside
// it.
struct Fixture {
  ProgramFolder folder;
  Fixture() {
    fs::create_directory("xml/u1");
    createUserIndex("u1");
  }
};

using P = std::vector<std::pair<std::string, std::string>>;

}  // namespace

// Versions compare as text, so "10" sorts before "9". That gives A status 3, newer B status 2,
// server-only N 0 and local-only D 1, while equal C is left out. Server entries come first in
// server order, then local-only ones. With "dic" as the second argument, every server entry comes
// back as 0 and no local-only entry is added.
TEST(Sync, MaterialsCompareByIdAndVersionText) {
  Fixture f;
  StoreMaterials({vo("A", "9"), vo("B", "1"), vo("C", "3"), vo("D", "1")}, "u1");
  const std::vector<MaterialVO> server = {vo("A", "10"), vo("B", "2"), vo("C", "3"), vo("N", "1")};
  EXPECT_EQ(states(compareMaterials("u1", "", server)),
            (P{{"A", "3"}, {"B", "2"}, {"N", "0"}, {"D", "1"}}))
      << "\"10\" is smaller than \"9\" as text; equal versions give nothing";
  EXPECT_EQ(states(compareMaterials("u1", "dic", server)),
            (P{{"A", "0"}, {"B", "0"}, {"C", "0"}, {"N", "0"}}));
}

// Unlike materials, any differing version is offered as 0, whether higher (ZD_BankInfo 1→2) or
// lower (ZD_GbTrade 5→4). An equal version is left out, and a dictionary the server lacks is not
// listed.
TEST(Sync, DictionariesCompareByVersionText) {
  Fixture f;
  StoreDictionaries({dictionary("ZD_TaxItem", "5", "shared"), dictionary("ZD_GbTrade", "5", "shared"),
                     dictionary("ZD_BankInfo", "1", "u1")},
                    "u1");
  EXPECT_TRUE(fs::exists("xml/ZD_Pub/ZD_TaxItem.xml"));
  EXPECT_TRUE(fs::exists("xml/u1/ZD_BankInfo.xml"));
  const std::vector<MaterialVO> server = {dictionary("ZD_TaxItem", "5", "shared"),
                                          dictionary("ZD_GbTrade", "4", "shared"),
                                          dictionary("ZD_BankInfo", "2", "u1"),
                                          dictionary("ZD_LevyType", "1", "shared")};
  EXPECT_EQ(states(compareDictionaries("u1", server)),
            (P{{"ZD_GbTrade", "0"}, {"ZD_BankInfo", "0"}, {"ZD_LevyType", "0"}}));
}

TEST(Sync, StoredMaterialsGetTheirNamesAndReplaceInPlace) {
  Fixture f;
  StoreMaterials({vo("A", "1", "0")}, "u1");
  auto list = searchIndex("u1", "01", "", "", "", "");
  ASSERT_EQ(list.size(), 1u);
  // The file name is the type code, then the period begin without dashes, then a three-digit
  // counter: SB001 + 20070101 + 001.
  EXPECT_EQ(list[0].FileName, "SB00120070101001.xml");
  EXPECT_EQ(list[0].UserId, "u1");
  EXPECT_EQ(list[0].TaxStutasName, "已上传");
  StoreMaterials({vo("B", "1", "0")}, "u1");
  StoreMaterials({vo("A", "4", "2")}, "u1");
  list = searchIndex("u1", "01", "", "", "", "");
  ASSERT_EQ(list.size(), 2u);
  // Replacing A moves its index entry after B, so list[1] is now A.
  EXPECT_EQ(list[1].MaterialId, "A");
  EXPECT_EQ(list[1].FileName, "SB00120070101001.xml") << "a replaced material keeps its file name";
  EXPECT_EQ(list[1].Version, "4");
  // Received content is Unicode text; the file is GB2312 with what it lacks as references.
  const xml::Document stored = xml::Document::load("xml/u1/SB00120070101001.xml");
  EXPECT_EQ(stored.root().child("version").childText("self"), "4");
  EXPECT_EQ(stored.encoding(), "GB2312");
  EXPECT_EQ(stored.root().child("UploadDataContent").childText("Remark"), "营业税 €");
  // B, stored second, took the next counter, 002.
  EXPECT_EQ(list[0].FileName, "SB00120070101002.xml");
}

// Three faults: content that is not well-formed, a type code with a path step, and a root element
// that differs from the type code. Each one throws, leaves INFO.xml byte-for-byte as it was, and
// keeps A's file at version 1.
TEST(Sync, BadReceivedDataIsRefusedWithoutWritingIt) {
  Fixture f;
  StoreMaterials({vo("A", "1", "0")}, "u1");
  const std::string index = ProgramFolder::read("xml/u1/INFO.xml");
  MaterialVO notXml = vo("A", "2", "2");
  notXml.content = "<SB001><broken>";
  MaterialVO escape = vo("E", "1", "0");
  escape.materialTypeCode = "../SB001";
  MaterialVO wrongRoot = vo("W", "1", "0");
  wrongRoot.content = "<CW001/>";
  for (const MaterialVO& bad : {notXml, escape, wrongRoot}) {
    EXPECT_THROW(StoreMaterials({bad}, "u1"), Error) << bad.materialId;
    EXPECT_EQ(ProgramFolder::read("xml/u1/INFO.xml"), index);
  }
  EXPECT_EQ(xml::Document::load("xml/u1/SB00120070101001.xml").root().child("version").childText("self"), "1");

  // In a batch, what comes before a bad material is stored and indexed, the
  // rest is not; index and files agree.
  for (const MaterialVO& bad : {notXml, escape}) {
    // A fresh Fixture per case: the list must hold only B1, with no A from the outer fixture.
    Fixture g;
    MaterialVO badOne = bad;
    badOne.materialId = "BAD";
    badOne.status = "0";
    EXPECT_THROW(StoreMaterials({vo("B1", "1", "0"), badOne, vo("B2", "1", "0")}, "u1"), Error);
    const auto list = searchIndex("u1", "01", "", "", "", "");
    ASSERT_EQ(list.size(), 1u) << bad.materialId;
    EXPECT_EQ(list[0].MaterialId, "B1");
    EXPECT_TRUE(fs::exists("xml/u1/" + list[0].FileName));
    // 002 would have been the next name, for BAD or B2. Its absence shows that nothing after the
    // failure reached disk.
    EXPECT_FALSE(fs::exists("xml/u1/SB00120070101002.xml"));
  }

  // Dictionaries do not throw. Each refused entry yields one message ending in the not-saved
  // suffix, and the stored ZD_TaxItem keeps version 5.
  StoreDictionaries({dictionary("ZD_TaxItem", "5", "shared")}, "u1");
  MaterialVO garbage = dictionary("ZD_TaxItem", "6", "shared");
  garbage.content = "not xml";
  for (const MaterialVO& bad : {dictionary("../ZD_Evil", "1", "shared"), dictionary("a/b", "1", "u1"), garbage}) {
    const auto refused = StoreDictionaries({bad}, "u1");
    ASSERT_EQ(refused.size(), 1u) << bad.materialTypeName;
    EXPECT_TRUE(refused[0].ends_with("，未保存。")) << refused[0];
  }
  EXPECT_FALSE(fs::exists("xml/ZD_Evil.xml"));
  EXPECT_EQ(xml::Document::load("xml/ZD_Pub/ZD_TaxItem.xml").root().childText("version"), "5");
}

// Only the names of the 23 dictionaries become files: a server entry named
// like the index, a material or a path outside the folder stores nothing, and
// is named while every other dictionary is stored.
TEST(Sync, DictionariesAreStoredOnlyUnderDictionaryNames) {
  Fixture f;
  StoreMaterials({vo("A", "1", "0")}, "u1");
  const std::string index = ProgramFolder::read("xml/u1/INFO.xml");
  const std::string material = ProgramFolder::read("xml/u1/SB00120070101001.xml");
  // The refused names between two dictionaries that are stored.
  std::vector<MaterialVO> batch = {dictionary("ZD_TaxItem", "3", "shared")};
  std::vector<std::string> expected;
  // The index name, a material file name, a parent path, a wrong case, a name with its extension
  // and an empty name are all unknown. They are refused in batch order, while the valid entries on
  // either side of them are still written.
  for (const char* name : {"INFO", "SB00120070101001", "../x", "zd_taxitem", "ZD_TaxItem.xml", ""}) {
    batch.push_back(dictionary(name, "9", "u1"));
    expected.push_back("字典表“" + std::string(name) + "”无法识别，未保存。");
  }
  batch.push_back(dictionary("ZD_BankInfo", "3", "u1"));
  EXPECT_EQ(StoreDictionaries(batch, "u1"), expected);
  EXPECT_EQ(ProgramFolder::read("xml/u1/INFO.xml"), index);
  EXPECT_EQ(ProgramFolder::read("xml/u1/SB00120070101001.xml"), material);
  EXPECT_FALSE(fs::exists("xml/x.xml"));
  EXPECT_EQ(searchIndex("u1", "01", "", "", "", "").size(), 1u);
  EXPECT_EQ(xml::Document::load("xml/ZD_Pub/ZD_TaxItem.xml").root().childText("version"), "3");
  EXPECT_EQ(xml::Document::load("xml/u1/ZD_BankInfo.xml").root().childText("version"), "3");
}

// What a synchronisation fetched is marked as uploaded and split by class:
// materials are stored first, then every dictionary that can be; the result
// names what was refused, and nothing fetched is no success.
TEST(Sync, FetchedEntriesAreMarkedUploadedAndStoredMaterialsFirst) {
  Fixture f;
  MaterialVO a = vo("A", "1", "0"), b = vo("B", "1", "0");
  // The fetched status is "1", yet the stored entries must come out as "2", which shows that
  // StoreSynchronised overrides it.
  a.taxStutasCode = b.taxStutasCode = "1";
  a.taxStutasName = b.taxStutasName = "已录入";
  const SyncResult all =
      StoreSynchronised({dictionary("ZD_BankInfo", "2", "u1"), a, dictionary("ZD_TaxItem", "2", "shared"), b}, "u1");
  EXPECT_EQ(all.message, "同步成功");
  EXPECT_TRUE(all.stored);
  auto list = searchIndex("u1", "01", "", "", "", "");
  ASSERT_EQ(list.size(), 2u);
  for (const RSimpleInfo& i : list) {
    EXPECT_EQ(i.TaxStutasCode, "2") << i.MaterialId;
    EXPECT_EQ(i.TaxStutasName, "已上传") << i.MaterialId;
  }
  EXPECT_EQ(list[0].MaterialId, "A");
  EXPECT_EQ(list[1].MaterialId, "B");
  EXPECT_TRUE(fs::exists("xml/u1/ZD_BankInfo.xml"));
  EXPECT_TRUE(fs::exists("xml/ZD_Pub/ZD_TaxItem.xml"));

  struct Case {
    std::vector<MaterialVO> fetched;
    SyncResult result;
  };
  MaterialVO garbage = dictionary("ZD_GbTrade", "3", "shared");
  garbage.content = "<R>";
  // Three outcomes. Nothing fetched gives no success. A partial store reports stored=true and
  // lists each refusal after its heading. When every entry is refused, the result is a failure,
  // with one line per refused dictionary. Messages are matched by prefix, since more text may
  // follow.
  const Case cases[] = {
      {{}, {"没有需要同步的数据", false}},
      {{dictionary("INFO", "3", "u1"), vo("C", "1", "0"), dictionary("ZD_TaxItem", "3", "shared")},
       {"部分数据同步成功，以下数据未保存：\n字典表“INFO”无法识别，未保存。", true}},
      {{dictionary("ZD_Unknown", "3", "shared"), garbage},
       {"同步失败，以下数据未保存：\n字典表“ZD_Unknown”无法识别，未保存。\n文件“字典表ZD_GbTrade.xml”不是有效的 XML 文件",
        false}},
  };
  for (const Case& c : cases) {
    const SyncResult r = StoreSynchronised(c.fetched, "u1");
    EXPECT_TRUE(r.message.starts_with(c.result.message)) << r.message;
    EXPECT_EQ(r.stored, c.result.stored) << r.message;
  }
  // The partial case added C after A and B, and no case replaced or dropped the existing entries.
  list = searchIndex("u1", "01", "", "", "", "");
  ASSERT_EQ(list.size(), 3u) << "the index was neither replaced nor lost";
  EXPECT_EQ(list[2].MaterialId, "C");
  EXPECT_EQ(xml::Document::load("xml/ZD_Pub/ZD_TaxItem.xml").root().childText("version"), "3");
  EXPECT_FALSE(fs::exists("xml/ZD_Pub/ZD_GbTrade.xml"));
}

TEST(Sync, QueryOffersWhatToDownloadAndFetchKeepsEntriesWithIds) {
  Fixture f;
  // Local A is at version 2.
  StoreMaterials({vo("A", "2")}, "u1");
  Session session;
  session.UserID = "u1";
  RecordingOperator op;
  FixedClock clock({2026, 12, 11});
  Exchange ex{session, op, clock};
  // The password the operator gives ends up in the select form.
  op.passwords = {std::string("pw")};
  std::vector<WSCommandContext> sent;
  // The fake server answers select with two A entries, A2 and a dictionary. It answers get by
  // echoing the requested entries plus one without an id.
  CommandSender send = [&](const std::string&, const WSCommandContext& r, ProxyUse, CallProgress&) {
    sent.push_back(r);
    WSCommandContext c;
    MaterialForm form;
    form.success = true;
    const auto& asked = std::get<MaterialForm>(r.actionForm);
    if (asked.methodName == "select")
      form.materialVOArray = {vo("A", "1"), vo("A2", "1"), vo("A", "3"), dictionary("ZD_TaxItem", "1", "x")};
    if (asked.methodName == "get") {
      form.materialVOArray = asked.materialVOArray;
      form.materialVOArray.push_back(MaterialVO{});  // an entry without id is dropped
    }
    c.actionForm = form;
    return c;
  };
  auto candidates = SelectSyncCandidates(ex, "2026-12-01", "2026-12-11", "", send);
  ASSERT_TRUE(candidates);
  // The first A (version 1) uses up the only local A and does not appear. The second A (version 3)
  // then has nothing to match, so it is offered as new, with status 0.
  EXPECT_EQ(states(*candidates), (P{{"A2", "0"}, {"A", "0"}, {"ZD_TaxItem", "0"}}))
      << "the second server entry for A finds no unmatched local one";
  const auto& select = std::get<MaterialForm>(sent.back().actionForm);
  EXPECT_EQ(select.uploadTimeBegin, "2026-12-01");
  EXPECT_EQ(select.password, "pw");
  auto fetched = FetchMaterials(ex, *candidates, send);
  ASSERT_TRUE(fetched);
  // Three requested, four returned; the entry without an id is dropped.
  EXPECT_EQ(fetched->size(), 3u);

  // A hook that refuses a content shows its text and fails the whole fetch.
  const size_t sentBefore = sent.size();
  // Contents are set to the ids, so only A2's content is refused. One refusal fails the whole
  // fetch and shows the hook's text with an empty caption.
  ex.hooks.incoming = [](const std::string& text) {
    return text.find("A2") == std::string::npos ? HookResult{text, 0} : HookResult{"内容被拒绝", -1};
  };
  for (MaterialVO& v : *candidates) v.content = v.materialId;
  EXPECT_FALSE(FetchMaterials(ex, *candidates, send));
  EXPECT_EQ(op.last().text, "内容被拒绝");
  EXPECT_EQ(op.last().caption, "");
  // A refusing outgoing hook stops it before anything is sent.
  ex.hooks.outgoing = [](const std::string&) { return HookResult{"标识被拒绝", -1}; };
  EXPECT_FALSE(FetchMaterials(ex, *candidates, send));
  // One more request than before, from the fetch that the incoming hook refused; the outgoing
  // refusal sent nothing.
  EXPECT_EQ(sent.size(), sentBefore + 1);
  // Hooks are reset so the refused query below depends on the server alone.
  ex.hooks = {};

  // A refused query shows the server's text and offers nothing.
  send = [&](const std::string&, const WSCommandContext&, ProxyUse, CallProgress&) {
    WSCommandContext c;
    MaterialForm form;
    form.success = false;
    form.methodName = "查询失败";
    c.actionForm = form;
    return c;
  };
  EXPECT_FALSE(SelectSyncCandidates(ex, "2026-12-01", "2026-12-11", "", send));
  EXPECT_EQ(op.last().text, "查询失败");
}

}  // namespace quill
