#pragma once
// Export and import of material files: copies of the stored files out to a
// folder, and files of a folder read back and stored with index entries.
#include <optional>
#include <string>
#include <vector>

#include "base/dates.h"
#include "store/received.h"
#include "store/doc_index.h"

namespace quill {

// The report types of the user's index, in index order: (name, code).
std::vector<std::pair<std::string, std::string>> reportTypes(const std::string& userId);
// The data class of a material type code by its prefix: SB "01", CW "02", GS "03", SHB "04".
std::string dataClassOfType(const std::string& typeCode);

// The export type the export offers: the stored files as they are.
inline constexpr const char* kExportTypeXml = "Xml文件";

// The check of the export query: the message to show when the dates are the
// wrong way round, or nothing.
std::optional<std::string> exportQueryRefusal(const Date& from, const Date& to);

// The checks of an export in their order (the folder exists, the export type
// is the one offered, at least one material is chosen): the message of the
// first that fails, or nothing.
std::optional<std::string> exportRefusal(const std::string& folder, const std::string& exportType,
                                         const std::vector<std::string>& fileNames);

// The materials to export: of one type (or all when empty) whose declare date
// lies in [from, to]. Throws quill::Error with the message of
// exportQueryRefusal when from is after to.
InfoList exportQuery(const std::string& userId, const std::string& typeCode, const Date& from,
                     const Date& to);

// Copies the files of the given index entries unchanged into a folder,
// replacing files of the same name. Throws quill::Error with the operator's
// message for what exportRefusal refuses, or a file that cannot be read or
// written (files copied before it stay).
void exportMaterials(const std::string& userId, const std::vector<std::string>& fileNames,
                     const std::string& folder);

// A material file read into the command protocol's record: its identity and
// codes from its summary, period and declare date from its content, its final
// amount, tax status "1" "已录入", and the whole text in `content`.
// A file that is no material of a known kind gives an empty record.
MaterialVO getVOByXml(const std::string& path);

// Whether the user's index holds that material.
bool findExistsXml(const std::string& userId, const std::string& materialId,
                   const std::string& dataClass, const std::string& typeCode);

// One importable file of a folder.
struct ImportRow {
  std::string fileName;
  MaterialVO material;
};
// The files of a folder that can be imported, of one type (or all when
// empty); none for a folder that does not exist. A file that cannot be read
// throws quill::Error naming it.
std::vector<ImportRow> importQuery(const std::string& folder, const std::string& typeCode);

// The files an import takes: the chosen rows that name a file, in their
// order, as paths in the folder they were listed from. `chosen` holds one
// flag per row; a row without one is not chosen.
std::vector<std::string> importPaths(const std::string& folder, const std::vector<ImportRow>& rows,
                                     const std::vector<bool>& chosen);
// The check of an import: the message to show when no file is chosen, or nothing.
std::optional<std::string> importRefusal(const std::vector<std::string>& paths);
// The check of deleting a row of the import list: the last row stays.
std::optional<std::string> importRowDeleteRefusal(size_t rowCount);

// Stores the chosen files: a material already in the index replaces it and
// keeps its file name, a new one gets the next name of its type.
void importMaterials(const std::string& userId, const std::vector<std::string>& paths);

}  // namespace quill
