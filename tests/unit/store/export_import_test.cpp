/*
 * Tests exporting and importing saved materials for user u1 inside a temporary program folder. The
 * Fixture writes every dictionary with a version record, loads them and creates the user's index.
 * Its save method then stores materials of a chosen type and declare date through saveMaterial and
 * returns their index entries. The tests query those entries by type and declare day, copy their
 * files out with exportMaterials, read files into MaterialVO records and import them back under
 * their ids. Failing calls are checked by the exact message of the thrown Error, which errorOf
 * catches. The form checks instead return an optional message that is empty when nothing is
 * refused.
 */
#include "store/export_import.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "store/guid.h"
#include "store/material_types.h"
#include "store/materials.h"
#include "support/program_folder.h"

namespace quill {

namespace fs = std::filesystem;
using testing::ProgramFolder;

namespace {

// Every list with a version record, as a save needs.
Dictionaries versioned() {
  // xml/u1 is created first because the later saves, reads and exports in this file all use files
  // under it.
  fs::create_directories("xml/u1");
  for (const DictionaryInfo& info : dictionaryInfos())
    ProgramFolder::write(dictionaryPath(info, "u1"), "<R><version>1</version></R>");
  // Load errors are collected here but never checked; the tests only rely on the returned lists.
  std::vector<std::string> errors;
  return loadDictionaries("u1", errors);
}

// Runs f and returns the message of the Error it throws, or an empty string if f returns normally.
// Any other exception escapes and fails the test.
std::string errorOf(auto&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// folder is declared before dicts, so the program folder exists before the constructor body writes
// dictionaries and the index into it.
struct Fixture {
  ProgramFolder folder;
  Dictionaries dicts;
  Fixture() {
    dicts = versioned();
    createUserIndex("u1");
  }
  // Saves a material of a type declared on a day; returns its index entry.
  RSimpleInfo save(const char* dataClass, const char* type, const char* declared,
                   const char* taxFinal = "100.00") {
    // Dereferenced without a check, so the data class and type passed in must name a known layout.
    const MaterialLayout& layout = *materialLayout(dataClass, type);
    MaterialContent content = emptyContent(layout);
    // The main record as the forms fill it: taxpayer, period and declare date.
    for (TableContent& t : content.tables) {
      if (!t.main) continue;
      const auto& fields = t.main->layout().fields;
      for (auto [field, value] : {std::pair{"TaxRegCode", "u1"}, {"TaxTermBegin", "2026-11-01"},
                                  {"TaxTermEnd", "2026-11-30"}, {"DeclareDate", declared}})
        if (std::count(fields.begin(), fields.end(), field)) (*t.main)[field] = value;
    }
    // A summary built from tax lines gets one detail row whose Item_12 carries the amount. SB001
    // read back through getVOByXml then gives that amount as its final tax.
    if (layout.abstract == AbstractKind::TaxLines) {
      Record row(*layout.blocks[0].details[0].row);
      row["Item_12"] = taxFinal;
      content.tables[0].details[0].push_back(row);
    }
    // GS001 keeps its amount in the main record's TaxFinal field instead of a detail row.
    if (layout.code == "GS001") (*content.tables[0].main)["TaxFinal"] = taxFinal;
    RSimpleInfo i;
    // Each call draws a fresh id, so two saves of the same type and day make two separate
    // materials.
    i.MaterialId = newMaterialId();
    i.DataClassCode = dataClass;
    i.MaterialTypeCode = type;
    i.MaterialTypeName = findMaterialType(type)->indexName;
    i.TaxTermBegin = "2026-11-01";
    i.TaxTermEnd = "2026-11-30";
    i.TaxFinal = taxFinal;
    i.TaxStutasCode = "1";
    i.TaxStutasName = "已录入";
    i.UserId = "u1";
    i.DeclareDate = declared;
    // The entry takes the file name that the save chose; the tests use it to find the file under
    // xml/u1 and in the export folder.
    i.FileName = *saveMaterial(content, i, dicts);
    return i;
  }
};

}  // namespace

TEST(ExportImport, ExportListsByTypeAndDayAndCopiesFilesUnchanged) {
  Fixture f;
  RSimpleInfo a = f.save("01", "SB001", "2026-12-01");
  RSimpleInfo b = f.save("02", "CW001", "2026-12-05");
  f.save("03", "GS001", "2026-12-09");
  // The three declare dates fall on the 1st, 5th and 9th of December. The whole month finds all
  // three, the 5th alone finds only b, and the SB001 filter finds only a. An empty type means any
  // type.
  EXPECT_EQ(exportQuery("u1", "", {2026, 12, 1}, {2026, 12, 31}).size(), 3u);
  auto oneDay = exportQuery("u1", "", {2026, 12, 5}, {2026, 12, 5});
  ASSERT_EQ(oneDay.size(), 1u);
  EXPECT_EQ(oneDay[0].MaterialId, b.MaterialId);
  EXPECT_EQ(exportQuery("u1", "SB001", {2026, 12, 1}, {2026, 12, 31}).size(), 1u);
  // A start day after the end day throws rather than returning an empty list.
  EXPECT_EQ(errorOf([] { exportQuery("u1", "", {2026, 12, 2}, {2026, 12, 1}); }),
            "时间输入错误,起时间大于止时间！");

  fs::create_directory("out");
  // Only a and b are exported. The comparison below shows that a's file is copied byte for byte.
  exportMaterials("u1", {a.FileName, b.FileName}, "out");
  EXPECT_EQ(ProgramFolder::read("out/" + a.FileName), ProgramFolder::read("xml/u1/" + a.FileName));
  // A missing target folder, an empty selection and an unknown file name each throw with their own
  // message.
  EXPECT_EQ(errorOf([&] { exportMaterials("u1", {a.FileName}, "nowhere"); }), "此导出路径不存在,请重新选择");
  EXPECT_EQ(errorOf([&] { exportMaterials("u1", {}, "out"); }), "请选择至少一份资料");
  EXPECT_EQ(errorOf([&] { exportMaterials("u1", {"gone.xml"}, "out"); }), "读取文件出错");
  // A name that climbs out of the user folder gets the same read error as a missing file.
  EXPECT_EQ(errorOf([&] { exportMaterials("u1", {"../INFO_LOGIN.xml"}, "out"); }), "读取文件出错");
}

// The checks the export and import forms run before acting, each giving the
// message of the first that fails.
TEST(ExportImport, ChecksGiveTheFirstFailingMessageInOrder) {
  // Only out/a.xml exists, so "out" is a folder while "out/a.xml" is a file and "nowhere" is
  // neither.
  ProgramFolder folder;
  fs::create_directory("out");
  ProgramFolder::write("out/a.xml", "<x/>");
  const std::optional<std::string> none;
  const std::vector<std::string> one{"a.xml"}, nothing;
  struct Case {
    std::string folder, type;
    std::vector<std::string> files;
    std::optional<std::string> message;
  };
  // The cases follow the order of the checks. A folder that is empty, missing or a file is refused
  // first, whatever the type and selection. Next comes the type, where both the placeholder choice
  // and the empty string count as unchosen. The selection is checked last.
  const Case cases[] = {
      {"", "请选择", nothing, "此导出路径不存在,请重新选择"},
      {"nowhere", kExportTypeXml, one, "此导出路径不存在,请重新选择"},
      {"out/a.xml", kExportTypeXml, one, "此导出路径不存在,请重新选择"},
      {"out", "请选择", nothing, "请选择导出类型"},
      {"out", "", one, "请选择导出类型"},
      {"out", kExportTypeXml, nothing, "请选择至少一份资料"},
      {"out", kExportTypeXml, one, none},
  };
  for (const Case& c : cases)
    EXPECT_EQ(exportRefusal(c.folder, c.type, c.files), c.message) << c.folder << " " << c.type;
  // Equal start and end days are accepted; only a start strictly after the end is refused.
  EXPECT_EQ(exportQueryRefusal({2026, 12, 2}, {2026, 12, 1}), "时间输入错误,起时间大于止时间！");
  EXPECT_EQ(exportQueryRefusal({2026, 12, 1}, {2026, 12, 1}), none);

  // The chosen rows that name a file, in order; a row past the flags is not chosen.
  const std::vector<ImportRow> rows{{"a.xml", {}}, {"", {}}, {"b.xml", {}}, {"c.xml", {}}, {"d.xml", {}}};
  // The flags {true, true, false, true} choose rows 0, 1 and 3. Row 1 has no file name and row 4
  // has no flag, so only a.xml and c.xml remain, each joined onto the folder "in".
  const auto paths = importPaths("in", rows, {true, true, false, true});
  EXPECT_EQ(paths, (std::vector<std::string>{(fs::path("in") / "a.xml").string(),
                                             (fs::path("in") / "c.xml").string()}));
  EXPECT_EQ(importRefusal(paths), none);
  // Only row 1 is chosen and it has no name, so no path remains and the import is refused.
  EXPECT_EQ(importRefusal(importPaths("in", rows, {false, true})), "没有可以导入的文件");
  // The cases show that indices 0 and 1 are refused and index 2 is allowed.
  EXPECT_EQ(importRowDeleteRefusal(1), "最后一条记录不能删除！");
  EXPECT_EQ(importRowDeleteRefusal(0), "最后一条记录不能删除！");
  EXPECT_EQ(importRowDeleteRefusal(2), none);
}

TEST(ExportImport, MaterialFilesReadIntoRecords) {
  Fixture f;
  RSimpleInfo ret = f.save("01", "SB001", "2026-12-01", "250.50");
  // getVOByXml reads the id, codes, version, status and amount from the saved file.
  MaterialVO vo = getVOByXml("xml/u1/" + ret.FileName);
  EXPECT_EQ(vo.materialId, ret.MaterialId);
  EXPECT_EQ(vo.dataClassCode, "01");
  EXPECT_EQ(vo.materialTypeCode, "SB001");
  EXPECT_EQ(vo.taxFinal, "250.5") << "the sum of the summary lines, as a plain number";
  EXPECT_EQ(vo.version, "1");
  EXPECT_EQ(vo.taxStutasCode, "1");
  // The content field holds the whole file text, starting with its GB2312 declaration.
  EXPECT_TRUE(vo.content.starts_with("<?xml version=\"1.0\" encoding=\"GB2312\"?>"));
  // Flat summaries give their codes too: an insurance return is importable.
  RSimpleInfo shb = f.save("04", "SHB01", "2026-12-02");
  MaterialVO flat = getVOByXml("xml/u1/" + shb.FileName);
  EXPECT_EQ(flat.materialId, shb.MaterialId);
  EXPECT_EQ(flat.materialTypeCode, "SHB01");
  EXPECT_EQ(flat.taxTermBegin, "2026-11-01");
  // Here the amount keeps its written form "100.00", unlike the SB001 amount above, which comes
  // back as a plain number.
  EXPECT_EQ(flat.taxFinal, "100.00");
  ProgramFolder::write("other.xml", "<Something/>");
  // A file that is not a material yields a record with an empty id rather than throwing.
  EXPECT_TRUE(getVOByXml("other.xml").materialId.empty());
}

TEST(ExportImport, ImportBringsMaterialsBackUnderTheirIds) {
  Fixture f;
  RSimpleInfo a = f.save("01", "SB001", "2026-12-01");
  RSimpleInfo b = f.save("01", "SB001", "2026-12-02");
  fs::create_directory("out");
  exportMaterials("u1", {a.FileName, b.FileName}, "out");
  // A non-material file in the export folder must be left out by importQuery.
  ProgramFolder::write("out/README.xml", "<x/>");
  // a is gone from the store, so importing it adds it anew, while b replaces its existing copy.
  ASSERT_TRUE(deleteMaterial(a));

  auto rows = importQuery("out", "");
  // Only the two exported materials are listed; README.xml is not.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(findExistsXml("u1", a.MaterialId, "01", "SB001"));
  EXPECT_TRUE(findExistsXml("u1", b.MaterialId, "01", "SB001"));
  importMaterials("u1", {"out/" + rows[0].fileName, "out/" + rows[1].fileName});

  auto list = searchIndex("u1", "01", "", "", "SB001", "");
  ASSERT_EQ(list.size(), 2u);
  auto byId = [&](const std::string& id) {
    for (const RSimpleInfo& i : list)
      if (i.MaterialId == id) return i;
    return RSimpleInfo{};
  };
  EXPECT_EQ(byId(b.MaterialId).FileName, b.FileName) << "the existing one replaced, keeping its file name";
  const RSimpleInfo back = byId(a.MaterialId);
  EXPECT_EQ(back.FileName, "SB00120261101003.xml") << "the next name of its type";
  EXPECT_EQ(back.TaxStutasName, "已录入");
  EXPECT_EQ(back.DeclareDate, "2026-12-01");
  EXPECT_EQ(ProgramFolder::read("xml/u1/" + back.FileName), ProgramFolder::read("out/" + a.FileName))
      << "the file stored as read";
  // A missing folder lists nothing rather than throwing.
  EXPECT_TRUE(importQuery("nowhere", "").empty());
  // An empty path list is refused with the same message the form check gives.
  EXPECT_EQ(errorOf([] { importMaterials("u1", {}); }), "没有可以导入的文件");
}

}  // namespace quill
