#include "generate.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "base/dates.h"
#include "store/doc_index.h"
#include "store/guid.h"
#include "store/xml.h"

namespace fs = std::filesystem;

namespace quill::bench {

// Remembers the working directory, makes a unique folder from the XXXXXX template, gives it
// xml/ZD_Pub and enters it.
ScratchFolder::ScratchFolder() {
  old_ = fs::current_path().string();
  std::string tmpl = (fs::temp_directory_path() / "quillmere-bench-XXXXXX").string();
  path_ = mkdtemp(tmpl.data());
  fs::create_directories(fs::path(path_) / "xml" / "ZD_Pub");
  fs::current_path(path_);
}

// Returns to the old directory before removing the folder; the error_code overloads keep the
// destructor from throwing.
ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  fs::current_path(old_, ec);
  fs::remove_all(path_, ec);
}

// Appends count Material entries to a fresh index, dealing them in turn to each type under
// maintain's classes.
std::string writeLargeIndex(const std::string& userId, int count) {
  fs::create_directories("xml/" + userId);
  // Removing an earlier index first means createUserIndex starts from an empty one, so repeated
  // calls do not pile up entries.
  fs::remove("xml/" + userId + "/INFO.xml");
  createUserIndex(userId);
  xml::Document doc = xml::Document::load(indexPath(userId));
  std::vector<xml::Node> types;
  for (xml::Node cls : doc.root().child("maintain").children())
    for (xml::Node type : cls.children()) types.push_back(type);

  std::string firstId;
  std::vector<int> seq(types.size(), 0);
  for (int i = 0; i < count; ++i) {
    size_t t = static_cast<size_t>(i) % types.size();
    xml::Node type = types[t];
    // The year alternates every twelve entries and the month follows i; e.g. i = 13 gives term
    // 2006-02-01, declare date 2006-02-14 and amount "481.13".
    Date begin{2005 + (i / 12) % 2, 1 + i % 12, 1};
    Date declare{begin.year, begin.month, 1 + i % 28};
    char amount[32];
    std::snprintf(amount, sizeof amount, "%d.%02d", i * 37 % 100000, i % 100);
    std::string code = type.firstAttributeValue();
    std::string fileName = code + compactText(begin) + compactText(lastDayOfMonth(begin));
    char tail[16];
    // The counter is per type, so each type's file names end in its own three-digit sequence.
    std::snprintf(tail, sizeof tail, "%03d.xml", ++seq[t] % 1000);
    fileName += tail;

    std::string id = newMaterialId();
    if (firstId.empty()) firstId = id;
    xml::Node m = type.append("Material");
    m.setAttribute("MaterialId", id);
    m.append("FileName", fileName);
    m.append("TaxTermBegin", isoText(begin));
    m.append("TaxTermEnd", isoText(lastDayOfMonth(begin)));
    m.append("TaxFinal", amount);
    // Every third entry, from i = 0, gets status "1" and no OccurTime; the others get "2" and the
    // declare date.
    m.append("TaxStutasCode", i % 3 ? "2" : "1");
    m.append("TaxStutasName", i % 3 ? "已上传" : "已录入");
    m.append("UserId", userId);
    m.append("BankCode", "102");
    m.append("BankAccount", "6222020200112233445");
    m.append("DeclareDate", isoText(declare));
    m.append("OccurTime", i % 3 ? isoText(declare) : "");
    m.append("Version", "1");
    // Only the first entry gets a material file, holding just version self 1.
    if (i == 0) {
      xml::Document material = xml::Document::create("root");
      material.root().append("version").append("self", "1");
      material.save("xml/" + userId + "/" + fileName);
    }
  }
  doc.save(indexPath(userId));
  return firstId;
}

}  // namespace quill::bench
