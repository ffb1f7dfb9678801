// The document index with 10,000 materials: updates against libxml2 loading
// the tree and saving it unchanged; queries against libxml2's streaming reader
// merely reading every node; opening the user folder (the check of the index
// against the files at login) against libxml2 loading the tree.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "generate.h"
#include "ratio_reporter.h"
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

void BM_Baseline_TreeLoad(benchmark::State& state) {
  std::string path = indexPath(kUser);
  data();
  for (auto _ : state) xmlFreeDoc(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS));
}

void BM_OpenUserFolder(benchmark::State& state) {
  data();
  for (auto _ : state) benchmark::DoNotOptimize(recoverUserFolder(kUser));
}

BENCHMARK(BM_Baseline_TreeLoadSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddMaterial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResaveMaterial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_StreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListByDeclareDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_TreeLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenUserFolder)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv,
                              {{"BM_AddMaterial", "BM_Baseline_TreeLoadSave"},
                               {"BM_ResaveMaterial", "BM_Baseline_TreeLoadSave"},
                               {"BM_ListByDeclareDate", "BM_Baseline_StreamRead"},
                               {"BM_SearchIndex", "BM_Baseline_StreamRead"},
                               {"BM_OpenUserFolder", "BM_Baseline_TreeLoad"}});
}
