/*
 * Moves material files between a user's folder and other folders. Export queries the index class
 * by class and copies the chosen files byte for byte after exportRefusal passes. Import lists a
 * folder's .xml files, reads each with getVOByXml into a MaterialVO, then marks each chosen one as
 * new or already indexed and hands the whole batch to StoreMaterials. The refusal helpers return
 * the operator's message or nothing; the operations that act throw that message as quill::Error.
 */
#include "store/export_import.h"

#include <algorithm>
#include <filesystem>

#include "base/decimal.h"
#include "base/error.h"
#include "base/names.h"
#include "store/received.h"
#include "store/material_types.h"
#include "store/xml.h"

namespace fs = std::filesystem;

namespace quill {

std::vector<std::pair<std::string, std::string>> reportTypes(const std::string& userId) {
  std::vector<std::pair<std::string, std::string>> out;
  // Loads the index on every call; the pairs follow the index's maintain, class, MaterialType
  // nesting, so their order is the document order.
  xml::Document doc = xml::Document::load(indexPath(userId));
  for (xml::Node maintain : doc.root().children("maintain"))
    for (xml::Node cls : maintain.children())
      for (xml::Node type : cls.children("MaterialType"))
        out.emplace_back(type.attribute("MaterialTypeName"), type.attribute("MaterialTypeCode"));
  return out;
}

std::string dataClassOfType(const std::string& typeCode) {
  // A code with none of these prefixes gives an empty class, which searchIndex treats as every
  // class.
  if (typeCode.starts_with("SHB")) return kClassInsurance;
  if (typeCode.starts_with("SB")) return kClassReturns;
  if (typeCode.starts_with("CW")) return kClassStatements;
  if (typeCode.starts_with("GS")) return kClassPersonalTax;
  return {};
}

std::optional<std::string> exportQueryRefusal(const Date& from, const Date& to) {
  // Equal dates pass; only an end strictly before the start is refused.
  if (to < from) return "时间输入错误,起时间大于止时间！";
  return std::nullopt;
}

std::optional<std::string> exportRefusal(const std::string& folder, const std::string& exportType,
                                         const std::vector<std::string>& fileNames) {
  std::error_code ec;
  // The error_code overload keeps a bad path from throwing; it is refused like a missing folder.
  if (folder.empty() || !fs::is_directory(folder, ec)) return "此导出路径不存在,请重新选择";
  if (exportType != kExportTypeXml) return "请选择导出类型";
  if (fileNames.empty()) return "请选择至少一份资料";
  return std::nullopt;
}

InfoList exportQuery(const std::string& userId, const std::string& typeCode, const Date& from,
                     const Date& to) {
  if (auto refusal = exportQueryRefusal(from, to)) throw Error(*refusal);
  // Without a type, each of the four classes is searched in turn and the results are concatenated
  // class by class.
  const std::vector<std::string> classes =
      typeCode.empty() ? std::vector<std::string>{kClassReturns, kClassStatements, kClassPersonalTax,
                                                  kClassInsurance}
                       : std::vector<std::string>{dataClassOfType(typeCode)};
  InfoList out;
  for (const std::string& c : classes)
    for (RSimpleInfo& i : searchIndex(userId, c, isoText(from), "", typeCode, isoText(to)))
      out.push_back(std::move(i));
  return out;
}

void exportMaterials(const std::string& userId, const std::vector<std::string>& fileNames,
                     const std::string& folder) {
  if (auto refusal = exportRefusal(folder, kExportTypeXml, fileNames)) throw Error(*refusal);
  const std::string source = userFolder(userId);
  for (const std::string& name : fileNames) {
    try {
      // A name that could leave the target folder is rejected before any path is built from it.
      if (!isSafePathComponent(name)) throw Error(name);
      // The stored file unchanged: the bytes as they are on disk.
      xml::writeFileAtomically((fs::path(folder) / name).string(), xml::readFile(source + name));
    } catch (const std::exception&) {
      // Every failure, the name check included, becomes the same generic message; files copied
      // before it stay in the target folder.
      throw Error("读取文件出错");
    }
  }
}

MaterialVO getVOByXml(const std::string& path) {
  MaterialVO vo;
  xml::Document doc = xml::Document::load(path);
  const xml::Node root = doc.root();
  const std::string code = root.name();
  // The root element's name must be a known type code; otherwise the record stays default, with an
  // empty materialId that importQuery and importMaterials use to reject the file.
  if (!findMaterialType(code)) return vo;  // no material of a kind this client keeps
  // The summary: the tax-lines layout keeps its codes in Abstract/MainTable,
  // the flat layouts directly in Abstract.
  const xml::Node abstract = root.child("Abstract");
  const xml::Node summary = abstract.child("MainTable") ? abstract.child("MainTable") : abstract;
  // The content's main table; the annual return keeps it in its first Table.
  xml::Node main = root.child("UploadDataContent").child("MainTable");
  // The assignment inside the condition is intended: the first Table that has a MainTable supplies
  // it.
  if (!main)
    for (xml::Node t : root.child("UploadDataContent").children("Table"))
      if ((main = t.child("MainTable"))) break;
  vo.version = root.child("version").childText("self");
  vo.dataClassCode = summary.childText("DataClassCode");
  vo.materialTypeCode = summary.childText("MaterialTypeCode");
  vo.materialId = summary.childText("MaterialId");
  vo.bankCode = summary.childText("BankCode");
  vo.bankAccount = summary.childText("BankAccount");
  // The period from the content; where the content lacks it, from the summary,
  // which carries the index entry's period.
  const xml::Node line = abstract.child("DetailTable").child("Detail");
  // Each period field is tried in the content's main table, then directly in Abstract, then in the
  // first Detail line.
  auto period = [&](const char* element) {
    std::string v = main.childText(element);
    if (v.empty()) v = abstract.childText(element);
    if (v.empty()) v = line.childText(element);
    return v;
  };
  vo.taxTermBegin = period("TaxTermBegin");
  vo.taxTermEnd = period("TaxTermEnd");
  vo.declareDate = main.childText("DeclareDate");
  // With detail lines, TaxFinal is their sum, skipping non-numbers: details "10.5", "x" and "4.5"
  // give numberText(15).
  if (abstract.child("DetailTable")) {
    mpq_class total = 0;
    for (xml::Node line : abstract.child("DetailTable").children("Detail")) {
      const std::string t = line.childText("TaxFinal");
      if (isNumber(t)) total += parseNumber(t);
    }
    vo.taxFinal = numberText(total);
  } else {
    vo.taxFinal = main.childText("TaxFinal");
    // The flat layouts' fallback when the main table has no TaxFinal.
    if (vo.taxFinal.empty()) vo.taxFinal = abstract.childText("TaxPay");
  }
  // Looked up by the summary's type code rather than the root name; SB006, SB010 and SB014 have no
  // index name and take their chooser name.
  if (const MaterialTypeInfo* t = findMaterialType(vo.materialTypeCode))
    vo.materialTypeName = *t->indexName ? t->indexName : t->chooserName;
  vo.taxStutasCode = kStatusEntered.code;
  vo.taxStutasName = kStatusEntered.name;
  // The content is the loaded document serialised again, not the file's original bytes.
  vo.content = doc.toText();
  return vo;
}

bool findExistsXml(const std::string& userId, const std::string& materialId,
                   const std::string& dataClass, const std::string& typeCode) {
  for (const RSimpleInfo& i : searchIndex(userId, dataClass, "", "", typeCode, ""))
    if (i.MaterialId == materialId) return true;
  return false;
}

std::vector<ImportRow> importQuery(const std::string& folder, const std::string& typeCode) {
  std::error_code ec;
  // A missing folder gives an empty list instead of an error.
  if (folder.empty() || !fs::is_directory(folder, ec)) return {};
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file() && e.path().extension() == ".xml") names.push_back(e.path().filename().string());
  // Sorting by file name makes the row order independent of the directory's listing order.
  std::sort(names.begin(), names.end());
  std::vector<ImportRow> rows;
  for (const std::string& name : names) {
    // With a type, only the first two characters are compared: "SB001" admits every "SB..." file,
    // and "SHB01" admits "SH..."; the exact type is checked after reading.
    const bool candidate =
        typeCode.empty() ? (name.starts_with("SB") || name.starts_with("GS") || name.starts_with("CW") ||
                            name.starts_with("SHB"))
                         : name.substr(0, 2) == typeCode.substr(0, 2);
    if (!candidate) continue;
    MaterialVO vo = getVOByXml((fs::path(folder) / name).string());
    // Files of an unknown kind read as empty records and are skipped.
    if (vo.materialId.empty()) continue;
    if (!typeCode.empty() && vo.materialTypeCode != typeCode) continue;
    rows.push_back({name, std::move(vo)});
  }
  return rows;
}

std::vector<std::string> importPaths(const std::string& folder, const std::vector<ImportRow>& rows,
                                     const std::vector<bool>& chosen) {
  std::vector<std::string> out;
  // Stops at the shorter of rows and flags, so rows past the end of `chosen` are never taken.
  for (size_t i = 0; i < rows.size() && i < chosen.size(); ++i)
    if (chosen[i] && !rows[i].fileName.empty())
      out.push_back((fs::path(folder) / rows[i].fileName).string());
  return out;
}

std::optional<std::string> importRefusal(const std::vector<std::string>& paths) {
  if (paths.empty()) return "没有可以导入的文件";
  return std::nullopt;
}

std::optional<std::string> importRowDeleteRefusal(size_t rowCount) {
  // Zero rows is refused as well as one.
  if (rowCount <= 1) return "最后一条记录不能删除！";
  return std::nullopt;
}

void importMaterials(const std::string& userId, const std::vector<std::string>& paths) {
  if (auto refusal = importRefusal(paths)) throw Error(*refusal);
  std::vector<MaterialVO> records;
  // Every file is read and checked before anything is stored, so one non-material file aborts the
  // import with nothing written.
  for (const std::string& path : paths) {
    MaterialVO vo = getVOByXml(path);
    if (vo.materialId.empty()) throw Error("文件“" + path + "”不是可以导入的材料文件");
    // The status tells StoreMaterials whether the index already holds this MaterialId.
    vo.status = findExistsXml(userId, vo.materialId, vo.dataClassCode, vo.materialTypeCode)
                    ? kSyncNewer
                    : kSyncNew;
    records.push_back(std::move(vo));
  }
  StoreMaterials(records, userId);
}

}  // namespace quill
