// The child of the crash test: saves materials in a loop until it is killed,
// new ones and re-saves of the ones it (or an earlier run) saved, and appends
// "<MaterialId> <type> <version>" to a log, flushed to disk, after each save
// has returned: the log holds what was committed.
//
//   crash_saver <program folder> <log> <seed>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "store/guid.h"
#include "store/materials.h"
#include "support/complete_dictionaries.h"

using namespace quill;

namespace {

struct Saved {
  std::string id;
  std::string type;
};

RSimpleInfo entryFor(const MaterialLayout& layout, const std::string& id, int amount) {
  RSimpleInfo i;
  i.MaterialId = id;
  i.DataClassCode = layout.dataClass;
  i.MaterialTypeCode = layout.code;
  i.MaterialTypeName = "名称";
  i.TaxTermBegin = "2007-01-01";
  i.TaxTermEnd = "2007-01-31";
  i.TaxFinal = std::to_string(amount) + ".00";
  i.TaxStutasCode = "1";
  i.TaxStutasName = "已录入";
  i.UserId = "u1";
  i.DeclareDate = "2007-02-05";
  return i;
}

MaterialContent contentFor(const MaterialLayout& layout, int amount) {
  MaterialContent c = emptyContent(layout);
  for (size_t b = 0; b < layout.blocks.size(); ++b)
    for (size_t d = 0; d < layout.blocks[b].details.size(); ++d)
      for (int row = 0; row < 1 + amount % 20; ++row) {
        Record r(*layout.blocks[b].details[d].row);
        for (size_t i = 0; i < r.layout().fields.size(); ++i) r.at(i) = std::to_string(amount + row);
        c.tables[b].details[d].push_back(r);
      }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || chdir(argv[1]) != 0) return 2;
  const int log = open(argv[2], O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (log < 0) return 2;
  std::mt19937 rng(static_cast<unsigned>(std::stoul(argv[3])));

  std::vector<Saved> saved;
  {
    std::ifstream in(argv[2]);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      Saved s;
      std::string version;
      if (fields >> s.id >> s.type >> version) saved.push_back(s);
    }
  }
  const Dictionaries dictionaries = testing::completeDictionaries();
  const MaterialLayout* layouts[] = {materialLayout("03", "GS001"), materialLayout("01", "SB001")};
  for (;;) {
    // Mostly re-saves, so that the index stays small over many cycles.
    Saved s;
    const bool fresh = saved.empty() || rng() % 4 == 0;
    if (fresh) {
      s = {newMaterialId(), layouts[rng() % 2]->code};
    } else {
      s = saved[rng() % saved.size()];
    }
    const MaterialLayout& layout = *(s.type == "GS001" ? layouts[0] : layouts[1]);
    const int amount = static_cast<int>(rng() % 100000);
    const std::string fileName =
        *saveMaterial(contentFor(layout, amount), entryFor(layout, s.id, amount), dictionaries);
    const std::string version = readMaterialFacts("xml/u1/" + fileName)->Version;
    const std::string line = s.id + " " + s.type + " " + version + "\n";
    if (write(log, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || fsync(log) != 0)
      return 3;
    if (fresh) saved.push_back(s);
  }
}
