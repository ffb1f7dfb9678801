// Saving and reading large materials: a GS001 list of 10,000 persons and an
// SB001 return of 200 rows. Saving against libxml2 building a tree of the same
// shape and saving it; the SB001 save also against libxml2 writing the same
// two files (the material and the index) as durably: each through a temporary
// file that is synced and renamed, the folder synced once. Reading against
// libxml2's streaming reader merely reading every node of the file.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlsave.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "durable_write.h"
#include "generate.h"
#include "ratio_reporter.h"
#include "sample_materials.h"
#include "store/guid.h"
#include "store/materials.h"

using namespace quill;
namespace fs = std::filesystem;

namespace {

// Every path below is built from this user: the materials and the INFO.xml index live in
// xml/bench/.
constexpr const char* kUser = "bench";

// Each call draws a fresh material id from newMaterialId(), so the GS001 and SB001 cases get
// separate entries. The other fields are fixed text.
RSimpleInfo entryFor(const char* dataClass, const char* type) {
  RSimpleInfo i;
  i.MaterialId = newMaterialId();
  i.DataClassCode = dataClass;
  i.MaterialTypeCode = type;
  i.MaterialTypeName = "名称";
  i.TaxTermBegin = "2026-11-01";
  i.TaxTermEnd = "2026-11-30";
  i.TaxFinal = "123456.78";
  i.TaxStutasCode = "1";
  i.TaxStutasName = "已录入";
  i.UserId = kUser;
  i.BankCode = "102290002016";
  i.BankAccount = "1001234509876543210";
  i.DeclareDate = "2026-12-10";
  return i;
}

// The layout for class 01, type SB001 is dereferenced as found. Rows go into the first detail
// table of the first block, and the main record gets only the taxpayer name.
MaterialContent returnContent(int rows) {
  const MaterialLayout& layout = *materialLayout("01", "SB001");
  MaterialContent c = emptyContent(layout);
  (*c.tables[0].main)["TaxpayerName"] = "上海汇通信息技术有限公司";
  for (int i = 0; i < rows; ++i) {
    Record row(*layout.blocks[0].details[0].row);
    // Every field of row i first gets 1000 + i with ".00"; for i = 3 that is "1003.00". Item_0 and
    // Item_1 are then overwritten with fixed codes.
    for (size_t f = 0; f < layout.blocks[0].details[0].row->fields.size(); ++f)
      row.at(f) = std::to_string(1000 + i) + ".00";
    row["Item_0"] = "0301";
    row["Item_1"] = "030101";
    c.tables[0].details[0].push_back(std::move(row));
  }
  return c;
}

// One material to time: its index entry, its content, and the file name returned by its first
// save.
struct Case {
  RSimpleInfo entry;
  MaterialContent content;
  std::string file;
};

// Built once, through data(). The user folder and its index are created before either case is
// saved.
struct Data {
  bench::ScratchFolder folder;
  Dictionaries dictionaries = bench::versionedDictionaries();
  Case persons;
  Case ret;
  Data() {
    fs::create_directories(std::string("xml/") + kUser);
    createUserIndex(kUser);
    // A smoke run shrinks the cases to 50 persons and 20 rows, so every benchmark still runs but
    // quickly.
    const bool smoke = bench::smokeRun();
    persons = {entryFor("03", "GS001"), bench::samplePersons(smoke ? 50 : 10000), ""};
    ret = {entryFor("01", "SB001"), returnContent(smoke ? 20 : 200), ""};
    // The returned name is kept, so the reads and every baseline open the very file the material
    // writer produced.
    for (Case* c : {&persons, &ret}) c->file = *saveMaterial(c->content, c->entry, dictionaries);
  }
};

// The benchmark functions call this in their arguments, before the timed loop, so the generation
// and first saves are never timed.
Data& data() {
  static Data d;
  return d;
}

// libxml2 alone builds a copy of the saved file's tree node by node and saves it.
void rebuild(xmlDocPtr doc, xmlNodePtr from, xmlNodePtr to) {
  // Only element and text nodes are copied, by their name and content. The recursion follows the
  // nesting of the source tree.
  for (xmlNodePtr c = from->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) {
      xmlNodePtr e = xmlNewDocNode(doc, nullptr, c->name, nullptr);
      xmlAddChild(to, e);
      rebuild(doc, c, e);
    } else if (c->type == XML_TEXT_NODE) {
      xmlAddChild(to, xmlNewDocText(doc, c->content));
    }
  }
}

void baselineSave(benchmark::State& state, const Case& c) {
  const std::string path = std::string("xml/") + kUser + "/" + c.file;
  // The saved file is parsed once, outside the loop, only to give the copy its shape; blank text
  // nodes are dropped.
  xmlDocPtr shape = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  // The copy goes to a ".baseline" file beside the material, so the file that read() opens stays
  // as saved.
  const std::string out = path + ".baseline";
  for (auto _ : state) {
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, xmlDocGetRootElement(shape)->name, nullptr);
    xmlDocSetRootElement(doc, root);
    rebuild(doc, xmlDocGetRootElement(shape), root);
    // GB2312 with formatting on, so the output is indented.
    xmlSaveFormatFileEnc(out.c_str(), doc, "GB2312", 1);
    xmlFreeDoc(doc);
  }
  xmlFreeDoc(shape);
}

void baselineDurable(benchmark::State& state, const Case& c) {
  const std::string folder = std::string("xml/") + kUser + "/";
  const std::string path = folder + c.file;
  xmlDocPtr shape = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  // Both outputs are ".baseline" files, so INFO.xml itself is only read, never replaced here.
  const std::string out = path + ".baseline", index = folder + "INFO.xml",
                    indexOut = index + ".baseline";
  for (auto _ : state) {
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, xmlDocGetRootElement(shape)->name, nullptr);
    xmlDocSetRootElement(doc, root);
    rebuild(doc, xmlDocGetRootElement(shape), root);
    bench::writeDurably(doc, out);
    xmlFreeDoc(doc);
    // The index is parsed again in every iteration and so counted in the figure, as a save that
    // rewrites the index would read it first.
    xmlDocPtr info = xmlReadFile(index.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    bench::writeDurably(info, indexOut);
    xmlFreeDoc(info);
    // One folder sync per iteration, after both files are written, so that both new directory
    // entries reach the disk.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
  }
  xmlFreeDoc(shape);
}

void baselineRead(benchmark::State& state, const Case& c) {
  const std::string path = std::string("xml/") + kUser + "/" + c.file;
  for (auto _ : state) {
    // A streaming pass with no tree kept: the floor for reading the same bytes.
    xmlTextReaderPtr r = xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET);
    while (xmlTextReaderRead(r) == 1) {
    }
    xmlFreeTextReader(r);
  }
}

void save(benchmark::State& state, const Case& c) {
  // The same content and entry are saved in every iteration. The returned value is kept alive so
  // the call is not dropped.
  for (auto _ : state) benchmark::DoNotOptimize(saveMaterial(c.content, c.entry, data().dictionaries));
}

void read(benchmark::State& state, const Case& c) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        readMaterial(c.file, kUser, c.entry.DataClassCode, c.entry.MaterialTypeCode));
}

// Each wrapper binds one shared routine to one case. data() builds everything before the routine's
// loop begins.
void BM_Baseline_BuildSaveGS001(benchmark::State& s) { baselineSave(s, data().persons); }
void BM_SaveGS001(benchmark::State& s) { save(s, data().persons); }
void BM_Baseline_StreamReadGS001(benchmark::State& s) { baselineRead(s, data().persons); }
void BM_ReadGS001(benchmark::State& s) { read(s, data().persons); }
void BM_Baseline_BuildSaveSB001(benchmark::State& s) { baselineSave(s, data().ret); }
void BM_SaveSB001(benchmark::State& s) { save(s, data().ret); }
void BM_Baseline_WriteDurablySB001(benchmark::State& s) { baselineDurable(s, data().ret); }
void BM_Baseline_StreamReadSB001(benchmark::State& s) { baselineRead(s, data().ret); }
void BM_ReadSB001(benchmark::State& s) { read(s, data().ret); }

BENCHMARK(BM_Baseline_BuildSaveGS001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveGS001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_StreamReadGS001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGS001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_BuildSaveSB001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSB001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_WriteDurablySB001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_StreamReadSB001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSB001)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The SB001 save is set against two baselines: the plain tree save and the durable write of
  // material and index.
  return bench::runWithRatios(argc, argv,
                              {{"BM_SaveGS001", "BM_Baseline_BuildSaveGS001"},
                               {"BM_ReadGS001", "BM_Baseline_StreamReadGS001"},
                               {"BM_SaveSB001", "BM_Baseline_BuildSaveSB001"},
                               {"BM_SaveSB001", "BM_Baseline_WriteDurablySB001"},
                               {"BM_ReadSB001", "BM_Baseline_StreamReadSB001"}});
}
