// The document index with 10,000 materials: updates against libxml2 loading
// the tree and saving it unchanged; queries against libxml2's streaming reader
// merely reading every node; opening the user folder (the check of the index
// against the files at login) against libxml2 loading the tree, at 2,500,
// 10,000 and 40,000 materials; and opening a restored folder (every file newer
// than the index) once it was checked.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "generate.h"
#include "ratio_reporter.h"
#include "store/dictionaries.h"
#include "store/doc_index.h"
#include "store/guid.h"
#include "store/materials.h"

using namespace quill;

namespace {

constexpr const char* kUser = "bench";

struct Data {
  bench::ScratchFolder folder;
  std::string resavedId;
  Data() {
    resavedId = bench::writeLargeIndex(kUser, bench::smokeRun() ? 200 : 10000);
    // A file for every entry, older than the index, as after saves that all completed.
    for (const RSimpleInfo& e : searchIndex(kUser, "", "", "", "", "")) {
      const std::string path = "xml/" + std::string(kUser) + "/" + e.FileName;
      if (!std::filesystem::exists(path)) std::ofstream(path) << "<" << e.MaterialTypeCode << "/>";
    }
    std::filesystem::last_write_time(indexPath(kUser), std::filesystem::file_time_type::clock::now());
  }
};

Data& data() {
  static Data d;
  return d;
}

RSimpleInfo newReturn() {
  RSimpleInfo i;
  i.MaterialId = newMaterialId();
  i.DataClassCode = kClassReturns;
  i.MaterialTypeCode = "SB002";
  i.MaterialTypeName = "资源税纳税申报表";
  i.TaxTermBegin = "2007-01-01";
  i.TaxTermEnd = "2007-01-31";
  i.TaxFinal = "12.50";
  i.TaxStutasCode = "1";
  i.TaxStutasName = "已录入";
  i.UserId = kUser;
  i.DeclareDate = "2007-02-10";
  return i;
}

void BM_Baseline_TreeLoadSave(benchmark::State& state) {
  std::string path = indexPath(kUser);
  data();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    xmlSaveFormatFileEnc(path.c_str(), doc, "GB2312", 1);
    xmlFreeDoc(doc);
  }
}

void BM_AddMaterial(benchmark::State& state) {
  data();
  for (auto _ : state) {
    RSimpleInfo info = newReturn();
    benchmark::DoNotOptimize(addOrReplaceIndexEntry(info));
    state.PauseTiming();
    deleteMaterial(info);  // keep the index at its size
    state.ResumeTiming();
  }
}

void BM_ResaveMaterial(benchmark::State& state) {
  RSimpleInfo info = newReturn();
  info.MaterialId = data().resavedId;
  info.MaterialTypeCode = "SB001";
  for (auto _ : state) benchmark::DoNotOptimize(addOrReplaceIndexEntry(info));
}

void BM_Baseline_StreamRead(benchmark::State& state) {
  std::string path = indexPath(kUser);
  data();
  for (auto _ : state) {
    xmlTextReaderPtr r = xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET);
    while (xmlTextReaderRead(r) == 1) {
    }
    xmlFreeTextReader(r);
  }
}

void BM_ListByDeclareDate(benchmark::State& state) {
  data();
  for (auto _ : state)
    benchmark::DoNotOptimize(listByDeclareDate("2005-03-01", "2005-03-31", kUser, kClassReturns));
}

void BM_SearchIndex(benchmark::State& state) {
  data();
  for (auto _ : state)
    benchmark::DoNotOptimize(searchIndex(kUser, kClassReturns, "2005-01-01", "2", "", "2006-12-31"));
}

// A user folder of a given size: its index, a file for every entry older
// than the index, as after saves that all completed, and the user's own
// dictionaries, which no entry names.
struct Folder {
  std::string user;
  explicit Folder(long count) : user("open" + std::to_string(count)) {
    bench::writeLargeIndex(user, static_cast<int>(count));
    for (const RSimpleInfo& e : searchIndex(user, "", "", "", "", "")) {
      const std::string path = "xml/" + user + "/" + e.FileName;
      if (!std::filesystem::exists(path)) std::ofstream(path) << "<" << e.MaterialTypeCode << "/>";
    }
    for (const DictionaryInfo& info : dictionaryInfos())
      if (info.userFile)
        std::ofstream(dictionaryPath(info, user)) << "<R><version>1</version></R>";
    std::filesystem::last_write_time(indexPath(user), std::filesystem::file_time_type::clock::now());
  }
};

const Folder& folder(long argument) {
  data();
  static std::map<long, std::unique_ptr<Folder>> folders;
  std::unique_ptr<Folder>& f = folders[argument];
  if (!f) f = std::make_unique<Folder>(bench::entries(argument));
  return *f;
}

void BM_Baseline_TreeLoad(benchmark::State& state) {
  const std::string path = indexPath(folder(state.range(0)).user);
  for (auto _ : state) xmlFreeDoc(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS));
}

void BM_OpenUserFolder(benchmark::State& state) {
  const std::string& user = folder(state.range(0)).user;
  for (auto _ : state) benchmark::DoNotOptimize(recoverUserFolder(user));
}

// A folder restored from a backup: every material file newer than the index.
// The first opening reads them all; the figure is every opening after it.
void BM_OpenRestoredFolder(benchmark::State& state) {
  const Folder& f = folder(state.range(0));
  namespace fs = std::filesystem;
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(indexPath(f.user), old);
  recoverUserFolder(f.user);
  size_t read = 0;
  for (auto _ : state) {
    const FolderRecovery r = recoverUserFolder(f.user);
    read += r.index.entriesUpdated + r.index.orphansIndexed;
  }
  if (read != 0) state.SkipWithError("a checked folder was changed again");
}

BENCHMARK(BM_Baseline_TreeLoadSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddMaterial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResaveMaterial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_StreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListByDeclareDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_TreeLoad)->Unit(benchmark::kMillisecond)->Arg(2500)->Arg(10000)->Arg(40000);
BENCHMARK(BM_OpenUserFolder)->Unit(benchmark::kMillisecond)->Arg(2500)->Arg(10000)->Arg(40000);
BENCHMARK(BM_OpenRestoredFolder)->Unit(benchmark::kMillisecond)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  bench::Ratios ratios = {{"BM_AddMaterial", "BM_Baseline_TreeLoadSave"},
                          {"BM_ResaveMaterial", "BM_Baseline_TreeLoadSave"},
                          {"BM_ListByDeclareDate", "BM_Baseline_StreamRead"},
                          {"BM_SearchIndex", "BM_Baseline_StreamRead"},
                          {"BM_OpenRestoredFolder/10000", "BM_Baseline_TreeLoad/10000"}};
  for (long n : bench::kEntrySizes)
    ratios.push_back({"BM_OpenUserFolder/" + std::to_string(n), "BM_Baseline_TreeLoad/" + std::to_string(n)});
  return bench::runWithRatios(argc, argv, ratios,
                              {{"BM_OpenUserFolder/2500", "BM_OpenUserFolder/40000", 16},
                               {"BM_Baseline_TreeLoad/2500", "BM_Baseline_TreeLoad/40000", 16}});
}
