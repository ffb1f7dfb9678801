/*
 * Tests the per-user material index xml/<user>/INFO.xml, which lists saved returns, statements and
 * reports under their data class and material type. The fixture creates the index for u1. save
 * mimics the writers by calling addOrReplaceIndexEntry with a callback that writes the material
 * file at the path and version it is given. Tests then read INFO.xml directly, or through
 * searchIndex, listByDeclareDate and the month-list functions, to check naming, versions, states,
 * deletion and the refusal of bad input.
 */
#include "store/doc_index.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "store/guid.h"
#include "store/xml.h"
#include "support/program_folder.h"

namespace quill {

namespace fs = std::filesystem;
using testing::ProgramFolder;

class DocIndex : public ::testing::Test {
 protected:
  // The user folder is created first, then its index inside it.
  void SetUp() override {
    fs::create_directory("xml/u1");
    ASSERT_TRUE(createUserIndex("u1"));
  }

  // The defaults give a January 2007 return, declared on 10 February, in the entered state. A
  // fresh MaterialId makes every call a new entry rather than a replacement.
  static RSimpleInfo material(const char* type, const char* begin = "2007-01-01",
                              const char* end = "2007-01-31", const char* declared = "2007-02-10",
                              const char* dataClass = kClassReturns) {
    RSimpleInfo i;
    i.MaterialId = newMaterialId();
    i.DataClassCode = dataClass;
    i.MaterialTypeCode = type;
    i.MaterialTypeName = "名称";
    i.TaxTermBegin = begin;
    i.TaxTermEnd = end;
    i.TaxFinal = "100.00";
    i.TaxStutasCode = kStatusEntered.code;
    i.TaxStutasName = kStatusEntered.name;
    i.UserId = "u1";
    i.DeclareDate = declared;
    return i;
  }

  // Saves a material the way the writers do: the index entry, then the file.
  static IndexSave save(const RSimpleInfo& info) {
    // The callback writes the version it is handed into version/self, where the re-save test reads
    // it back.
    return addOrReplaceIndexEntry(info, [](const std::string& path, const std::string& version) {
      xml::Document doc = xml::Document::create("root");
      doc.root().append("version").append("self", version);
      doc.save(path);
    });
  }

  // Walks maintain, then data class, then material type, to find the entry with this MaterialId.
  // Returns an empty Node when there is none.
  static xml::Node entryOf(const xml::Document& doc, const std::string& id) {
    for (xml::Node cls : doc.root().child("maintain").children())
      for (xml::Node type : cls.children())
        for (xml::Node m : type.children())
          if (m.attribute("MaterialId") == id) return m;
    return xml::Node();
  }

  ProgramFolder folder_;
};

TEST_F(DocIndex, NewIndexHoldsTheSeventeenTypesAndNoMaterial) {
  xml::Document doc = xml::Document::load("xml/u1/INFO.xml");
  EXPECT_EQ(doc.encoding(), "GB2312");
  EXPECT_EQ(doc.root().child("version").childText("self"), "1.0");
  std::vector<std::string> names;
  for (xml::Node cls : doc.root().child("maintain").children()) {
    EXPECT_EQ(cls.name(), "DataClassCode");
    for (xml::Node type : cls.children()) {
      EXPECT_TRUE(type.children().empty());
      names.push_back(cls.attribute("DataClassCode") + "/" + type.firstAttributeValue() + "/" +
                      type.attribute("MaterialTypeName"));
    }
  }
  // Seventeen empty types across data classes 01 to 04, each named by its first attribute and its
  // MaterialTypeName.
  ASSERT_EQ(names.size(), 17u);
  EXPECT_EQ(names.front(), "01/SB001/营业税纳税解缴申报表");
  EXPECT_EQ(names[11], "01/SB027/车船使用牌照税纳税申报表");
  EXPECT_EQ(names[14], "02/CW003/现金流量表类");
  EXPECT_EQ(names[15], "03/GS001/个人所得税代扣代缴明细信息查询");
  EXPECT_EQ(names.back(), "04/SHB01/社会保险费缴费申报表");
}

TEST_F(DocIndex, FileNamesFollowTheLastEntrysSequence) {
  RSimpleInfo first = material("SB001");
  // The name is the type code, term begin and term end without dashes, and a three-digit sequence:
  // SB001, 20070101, 20070131 and 001.
  EXPECT_EQ(save(first).fileName, "SB0012007010120070131001.xml");
  RSimpleInfo second = material("SB001", "2007-03-01", "2007-03-31");
  // The sequence continues from the last SB001 entry, 001, whatever that entry's term, so the
  // March material gets 002.
  IndexSave s2 = save(second);
  EXPECT_EQ(s2.fileName, "SB0012007030120070331002.xml");
  EXPECT_EQ(s2.version, "1");
  EXPECT_EQ(save(material("SB002")).fileName, "SB0022007010120070131001.xml")
      << "counted per material type";

  // Deleting the 002 entry removes its file, and the last SB001 entry is 001 again, so 002 is
  // reused.
  ASSERT_TRUE(deleteMaterial(second));
  EXPECT_FALSE(fs::exists("xml/u1/SB0012007030120070331002.xml"));
  EXPECT_EQ(save(material("SB001", "2007-03-01", "2007-03-31")).fileName,
            "SB0012007030120070331002.xml");

  // The new entry holds the twelve elements in order.
  xml::Document doc = xml::Document::load("xml/u1/INFO.xml");
  std::vector<std::string> names;
  for (xml::Node c : entryOf(doc, first.MaterialId).children()) names.push_back(c.name());
  EXPECT_EQ(names, (std::vector<std::string>{"FileName", "TaxTermBegin", "TaxTermEnd", "TaxFinal",
                                             "TaxStutasCode", "TaxStutasName", "UserId",
                                             "BankCode", "BankAccount", "DeclareDate",
                                             "OccurTime", "Version"}));
}

TEST_F(DocIndex, ANameInUseIsNeverReused) {
  // A stray file with the next name, and a run past three digits.
  ProgramFolder::write("xml/u1/SB0042007010120070131002.xml", "<keep/>");
  save(material("SB004"));
  EXPECT_EQ(save(material("SB004")).fileName, "SB0042007010120070131003.xml");
  EXPECT_EQ(ProgramFolder::read("xml/u1/SB0042007010120070131002.xml"), "<keep/>");

  xml::Document doc = xml::Document::load("xml/u1/INFO.xml");
  doc.root().child("maintain").child("DataClassCode").child("MaterialType")
      .append("Material").append("FileName", "SB0012007010120070131999.xml");
  doc.save("xml/u1/INFO.xml");
  EXPECT_EQ(save(material("SB001")).fileName, "SB00120070101200701311000.xml");
}

TEST_F(DocIndex, AnOddFileNameIsPassedOverByTheNumbering) {
  // Hand-made names that end in no three-digit number, before and after numbered ones.
  save(material("SB004"));
  xml::Document doc = xml::Document::load("xml/u1/INFO.xml");
  xml::Node type = doc.root().child("maintain").child("DataClassCode").child("MaterialType");
  for (const char* odd : {"mine.xml", "SB001x.xml", "SB00120070101200701310a1.xml"})
    type.append("Material").append("FileName", odd);
  doc.save("xml/u1/INFO.xml");
  // The odd names are passed over, so SB001 numbering starts at 001 as if they were absent.
  EXPECT_EQ(save(material("SB001")).fileName, "SB0012007010120070131001.xml");
  EXPECT_EQ(save(material("SB001")).fileName, "SB0012007010120070131002.xml");
  ReceivedEntry received{material("SB001"), false, {}};
  // A received entry is named by type code and term begin only. Its sequence follows the two SB001
  // files already saved, giving 003.
  EXPECT_EQ(storeReceivedEntries("u1", {received}),
            (std::vector<std::string>{"SB00120070101003.xml"}));
}

TEST_F(DocIndex, ResaveKeepsTheNameAndRaisesTheVersion) {
  RSimpleInfo info = material("SB001");
  IndexSave first = save(info);
  ASSERT_TRUE(setMaterialState({info.MaterialId, kClassReturns, "SB001", "", "", "", "", "", "2",
                                "已上传", "u1", "", "", "2007-02-11", "2007-02-11", ""}));
  info.TaxFinal = "250.50";
  info.DeclareDate = "2007-02-20";
  info.TaxStutasCode = "1";  // a re-saved return keeps its state whatever is passed
  IndexSave second = save(info);
  EXPECT_EQ(second.fileName, first.fileName);
  // The version is the material file's version plus one: 1 becomes 2 here, and 7 becomes 8 below.
  EXPECT_EQ(second.version, "2");
  EXPECT_EQ(xml::Document::load("xml/u1/" + second.fileName).root().child("version").childText("self"),
            "2");

  auto list = searchIndex("u1", kClassReturns, "", "", "", "");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].TaxFinal, "250.50");
  EXPECT_EQ(list[0].DeclareDate, "2007-02-20");
  EXPECT_EQ(list[0].TaxStutasCode, "2");
  // The occur time set by setMaterialState survives the re-save.
  EXPECT_EQ(list[0].OccurTime, "2007-02-11");
  EXPECT_EQ(list[0].Version, "2");
  EXPECT_EQ(list[0].TaxTermBegin, "2007-01-01");

  // The version comes from the material file.
  xml::Document file = xml::Document::load("xml/u1/" + first.fileName);
  file.root().child("version").child("self").setText("7");
  file.save("xml/u1/" + first.fileName);
  EXPECT_EQ(save(info).version, "8");
}

TEST_F(DocIndex, ResavedStatementTakesTheStateItIsGiven) {
  RSimpleInfo info = material("CW003", "2007-01-01", "2007-01-31", "2007-02-10", kClassStatements);
  info.TaxFinal = "";
  save(info);
  info.TaxStutasCode = kStatusChangedAfterUpload.code;
  info.TaxStutasName = kStatusChangedAfterUpload.name;
  save(info);
  // Slot 2 of the finance month list holds the CW003 statement.
  auto slots = financeInfoListGet({2007, 2, 1}, "u1");
  ASSERT_TRUE(slots[2]);
  EXPECT_EQ(slots[2]->TaxStutasCode, "3");
  EXPECT_EQ(slots[2]->TaxStutasName, "上传过已修改");
}

TEST_F(DocIndex, AFailedMaterialWriteLeavesTheIndexAsItWas) {
  RSimpleInfo info = material("SB001");
  save(info);
  const std::string before = ProgramFolder::read("xml/u1/INFO.xml");
  auto failing = [](const std::string&, const std::string&) { throw Error("disk full"); };
  // A throwing write leaves INFO.xml byte for byte unchanged, whether the save would replace an
  // entry or add one.
  EXPECT_THROW(addOrReplaceIndexEntry(info, failing), Error);
  EXPECT_THROW(addOrReplaceIndexEntry(material("SB002"), failing), Error);
  EXPECT_EQ(ProgramFolder::read("xml/u1/INFO.xml"), before);
}

TEST_F(DocIndex, BadInputIsRefusedWithoutChangingTheIndex) {
  const std::string before = ProgramFolder::read("xml/u1/INFO.xml");
  // An impossible date, an empty term end and a user id that leads out of the folder are each
  // refused before the index changes.
  EXPECT_THROW(save(material("SB001", "2007-02-30")), Error);
  EXPECT_THROW(save(material("SB001", "2007-01-01", "")), Error);
  RSimpleInfo otherUser = material("SB001");
  otherUser.UserId = "../u1";
  EXPECT_THROW(save(otherUser), Error);
  EXPECT_EQ(ProgramFolder::read("xml/u1/INFO.xml"), before);

  ProgramFolder::write("xml/u1/INFO.xml", "<INFO>\n<maintain>\n</INFO>");
  for (auto run : std::initializer_list<void (*)()>{
           [] { save(material("SB001")); },
           [] { listByDeclareDate("2007-01-01", "2007-12-31", "u1", kClassReturns); }}) {
    try {
      run();
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("xml/u1/INFO.xml"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("第 3 行"), std::string::npos) << e.what();
    }
  }
}

TEST_F(DocIndex, ATypeMissingFromTheIndexGetsItsElementOnFirstSave) {
  RSimpleInfo info = material("SB006");
  info.MaterialTypeName = "事业单位、社会团体、民办非企业单位企业所得税纳税申报表";
  // SB006 is not among the seventeen types, so its element is added on first save, named with the
  // material's MaterialTypeName.
  EXPECT_EQ(save(info).fileName, "SB0062007010120070131001.xml");
  auto list = searchIndex("u1", kClassReturns, "", "", "SB006", "");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].MaterialTypeName, info.MaterialTypeName);
}

TEST_F(DocIndex, DeleteRemovesTheEntryEvenWithoutItsFileButNeverLeavesTheFolder) {
  RSimpleInfo gone = material("SB001");
  fs::remove("xml/u1/" + save(gone).fileName);
  EXPECT_TRUE(deleteMaterial(gone));
  EXPECT_TRUE(searchIndex("u1", kClassReturns, "", "", "", "").empty());

  // An entry whose file name leads out of the user folder: the file there is
  // neither read on re-save nor deleted.
  RSimpleInfo outside = material("SB001");
  save(outside);
  xml::Document doc = xml::Document::load("xml/u1/INFO.xml");
  // With the entry's name pointing out of the folder, a re-save throws instead of reading that
  // file. Deleting still drops the entry but leaves the outside file, and an unknown material
  // gives false.
  entryOf(doc, outside.MaterialId).child("FileName").setText("../INFO_LOGIN.xml");
  doc.save("xml/u1/INFO.xml");
  EXPECT_THROW(save(outside), Error);
  EXPECT_TRUE(deleteMaterial(outside));
  EXPECT_TRUE(fs::exists("xml/INFO_LOGIN.xml"));
  EXPECT_FALSE(deleteMaterial(material("SB001")));
}

TEST_F(DocIndex, SetMaterialStateWritesTheFourFields) {
  RSimpleInfo info = material("SHB01", "2007-01-01", "2007-01-31", "2007-02-10", kClassInsurance);
  save(info);
  RSimpleInfo state = info;
  state.TaxStutasCode = kStatusBooked.code;
  state.TaxStutasName = kStatusBooked.name;
  state.DeclareDate = state.OccurTime = "2007-02-15";
  state.TaxFinal = "999";  // not part of a state change
  // Only state code, state name, declare date and occur time change; the TaxFinal of 999 is not
  // written. The state filter 7 then finds the entry.
  EXPECT_TRUE(setMaterialState(state));
  auto list = searchIndex("u1", kClassInsurance, "", "7", "", "");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].TaxStutasName, "入库");
  EXPECT_EQ(list[0].DeclareDate, "2007-02-15");
  EXPECT_EQ(list[0].OccurTime, "2007-02-15");
  EXPECT_EQ(list[0].TaxFinal, "100.00");
  state.MaterialId = "unknown";
  EXPECT_FALSE(setMaterialState(state));
}

TEST_F(DocIndex, QueriesFilterByDateTypeAndState) {
  RSimpleInfo a = material("SB001", "2007-01-01", "2007-01-31", "2007-02-01");
  RSimpleInfo b = material("SB002", "2007-01-01", "2007-01-31", "2007-02-28");
  RSimpleInfo c = material("SB001", "2007-02-01", "2007-02-28", "2007-03-01");
  RSimpleInfo d = material("CW001", "2007-01-01", "2007-01-31", "2007-02-15", kClassStatements);
  for (auto* m : {&a, &b, &c, &d}) save(*m);
  // After this call b is in state 2, which keeps it out of the state-1 search below.
  setMaterialState({b.MaterialId, kClassReturns, "SB002", "", "", "", "", "", "2", "已上传", "u1",
                    "", "", "2007-02-28", "2007-02-28", ""});

  auto ids = [](const InfoList& list) {
    std::vector<std::string> out;
    for (auto& i : list) out.push_back(i.MaterialId);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(ids(listByDeclareDate("2007-02-01", "2007-02-28", "u1", kClassReturns)),
            (V{a.MaterialId, b.MaterialId}))
      << "both bounds included, other classes left out";
  EXPECT_EQ(ids(searchIndex("u1", kClassReturns, "", "", "", "2000-01-01")),
            (V{a.MaterialId, c.MaterialId, b.MaterialId}))
      << "an empty date-from ignores date-to; document order is type order";
  // Declared 2007-02-01 to 2007-03-31, state 1, type SB001: a on 1 February and c on 1 March.
  EXPECT_EQ(ids(searchIndex("u1", kClassReturns, "2007-02-01", "1", "SB001", "2007-03-31")),
            (V{a.MaterialId, c.MaterialId}));
  EXPECT_EQ(ids(searchIndex("u1", kClassReturns, "", "2", "", "")), (V{b.MaterialId}));
  const InfoList every = searchIndex("u1", "", "", "", "", "");
  EXPECT_EQ(ids(every), (V{a.MaterialId, c.MaterialId, b.MaterialId, d.MaterialId}))
      << "no data class: every class, each entry with its own";
  EXPECT_EQ(every.back().DataClassCode, kClassStatements);

  auto full = listByDeclareDate("2007-02-15", "2007-02-15", "u1", kClassStatements);
  ASSERT_EQ(full.size(), 1u);
  RSimpleInfo expected = d;
  expected.MaterialTypeName = "资产负债表类";
  expected.FileName = "CW0012007010120070131001.xml";
  expected.Version = "1";
  EXPECT_EQ(full[0], expected);

  // On 20 February the January-term returns split into entered a and uploaded b. On 1 March only
  // c, with a February term, is still not uploaded.
  SplitList feb = taxTableListGet({2007, 2, 20}, "u1");
  EXPECT_EQ(ids(feb.entered), (V{a.MaterialId}));
  EXPECT_EQ(ids(feb.others), (V{b.MaterialId}));
  EXPECT_EQ(ids(taxTableListGetNotUploaded({2007, 3, 1}, "u1")), (V{c.MaterialId}));
}

TEST_F(DocIndex, MonthListsShapeTheirClasses) {
  RSimpleInfo cw1 = material("CW001", "2007-01-01", "2007-01-31", "2007-02-01", kClassStatements);
  RSimpleInfo cw1b = material("CW001", "2007-01-01", "2007-01-31", "2007-02-05", kClassStatements);
  RSimpleInfo cw3 = material("CW003", "2007-01-01", "2007-01-31", "2007-02-09", kClassStatements);
  RSimpleInfo s1 = material("SHB01", "2007-01-01", "2007-01-31", "2007-02-01", kClassInsurance);
  RSimpleInfo s2 = material("SHB01", "2007-01-01", "2007-01-31", "2007-02-02", kClassInsurance);
  RSimpleInfo s3 = material("SHB01", "2007-01-01", "2007-01-31", "2007-02-03", kClassInsurance);
  RSimpleInfo g = material("GS001", "2007-01-01", "2007-01-31", "2007-02-03", kClassPersonalTax);
  for (auto* m : {&cw1, &cw1b, &cw3, &s1, &s2, &s3, &g}) save(*m);
  for (auto [m, state] : {std::pair{&s2, kStatusUploaded}, std::pair{&s3, kStatusPendingRemittance}}) {
    RSimpleInfo st = *m;
    st.TaxStutasCode = state.code;
    st.TaxStutasName = state.name;
    setMaterialState(st);
  }

  auto slots = financeInfoListGet({2007, 2, 28}, "u1");
  // Slots follow the statement types, so CW002, which was never saved, leaves slot 1 empty.
  ASSERT_TRUE(slots[0] && !slots[1] && slots[2]);
  EXPECT_EQ(slots[0]->MaterialId, cw1b.MaterialId) << "the last entry of the type";
  EXPECT_EQ(slots[2]->MaterialId, cw3.MaterialId);
  // Nothing is listed for March, because the statements' term is January.
  EXPECT_FALSE(financeInfoListGet({2007, 3, 1}, "u1")[0]);

  SplitList ins = insuranceListGet({2007, 2, 1}, "u1");
  ASSERT_EQ(ins.entered.size(), 1u);
  EXPECT_EQ(ins.entered[0].MaterialId, s1.MaterialId);
  // An upload answered with any state stays declared, under the state's name.
  ASSERT_EQ(ins.others.size(), 2u);
  EXPECT_EQ(ins.others[0].MaterialId, s2.MaterialId);
  EXPECT_EQ(ins.others[1].MaterialId, s3.MaterialId);
  EXPECT_EQ(ins.others[1].TaxStutasName, "待解");
  // Only s1 remains not uploaded, and the single GS001 entry fills the personal tax list.
  EXPECT_EQ(insuranceListGetNotUploaded({2007, 2, 1}, "u1").size(), 1u);
  EXPECT_EQ(personalTaxDetailListGet({2007, 2, 1}, "u1").size(), 1u);
}

}  // namespace quill
