// A withholding detail list of 10,000 persons: the text import with the
// recomputation of every row against reading the text, converting its code
// page and splitting its fields (at 2,500, 10,000 and 40,000 persons); the one
// model reset that fills the grid against reading the text file; and the save
// against libxml2 alone writing an XML tree of the same shape.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "base/text_file.h"
#include "generate.h"
#include "persontax/detail.h"
#include "persontax/detail_text.h"
#include "ratio_reporter.h"
#include "sample_materials.h"
#include "store/guid.h"
#include "ui/edit_grid.h"

using namespace quill;
using namespace quill::persontax;
namespace fs = std::filesystem;

namespace {

// The user folder xml/bench/ holds the saved detail lists.
constexpr const char* kUser = "bench";

// A payroll file: wages (banded) and royalties (proportional), every fourth
// person without an occupation.
void writePayroll(const std::string& path, int count) {
  // For person i, with n = 100000 + i: an id, a name, 156, occupation 01 except when i % 4 is 0,
  // item 070601 for odd i and 070101 for even i, the amounts 3000 + i % 9000 and 1000 + i % 9000,
  // then five empty fields. For i = 5: occupation 01, item 070601, amounts 3005 and 1005.
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(100000 + i);
    text += "110101199001" + n + ",张 " + n + ",156," + (i % 4 ? "01" : "") + "," +
            (i % 2 ? "070601" : "070101") + "," + std::to_string(3000 + i % 9000) + "," +
            std::to_string(1000 + i % 9000) + ",,,,,\r\n";
  }
  // The text is encoded to the legacy code page and written in binary, so the CRLF endings and
  // encoded bytes reach the file unchanged.
  CodePageText cp(kLegacyCodePage);
  std::ofstream(path, std::ios::binary) << *cp.encode(text);
}

// The session's dictionaries are extended with exactly the items and bands that the payroll lines
// name, so that every row recomputes.
struct Data {
  bench::ScratchFolder folder;
  Session session;
  std::string text = "payroll.txt";
  int persons = bench::smokeRun() ? 50 : 10000;
  Data() {
    session.UserID = kUser;
    session.dictionaries = bench::versionedDictionaries();
    auto& items = session.dictionaries.ArticleItemList.records;
    // One item for each code the payroll uses: 070601 under 0706 and 070101 under 0701.
    items.push_back({"070601", "特许权使用费所得", "0706", "0.20", "1", ""});
    items.push_back({"070101", "工资、薪金所得", "0701", "0", "5", ""});
    // Five bands for group 0701. They run from 0 up to 999999999, each lower bound equal to the
    // previous upper bound.
    const char* bands[][4] = {{"0", "3000", "0.03", "0"},       {"3000", "12000", "0.10", "210"},
                              {"12000", "25000", "0.20", "1410"}, {"25000", "35000", "0.25", "2660"},
                              {"35000", "999999999", "0.30", "4410"}};
    int id = 0;
    for (auto& b : bands)
      session.dictionaries.TaxCalculateFormulaList.records.push_back(
          {std::to_string(++id), "0701", std::to_string(id), "0", b[0], b[1], b[2], b[3], ""});
    fs::create_directories(std::string("xml/") + kUser);
    createUserIndex(kUser);
    writePayroll(text, persons);
  }
  // The imported and recomputed list.
  GridData imported() const {
    GridData g(detailGrid());
    replaceRows(g, readDetailFile(text));
    recalcAll(g, detailContext(session.dictionaries));
    return g;
  }
};

Data& data() {
  static Data d;
  return d;
}

void BM_Baseline_ReadText(benchmark::State& state) {
  for (auto _ : state) {
    // Only the read and the split into lines: no decoding, no fields.
    const std::string bytes = readBoundedFile(data().text, kMaxImportBytes);
    benchmark::DoNotOptimize(textLines(bytes).size());
  }
}

// A payroll file of that many persons.
const std::string& payroll(long argument) {
  // Files are cached per argument; an empty path marks a size not yet written. The first request
  // writes the file, outside any timed loop.
  data();
  static std::map<long, std::string> files;
  std::string& path = files[argument];
  if (path.empty()) {
    path = "payroll" + std::to_string(argument) + ".txt";
    writePayroll(path, static_cast<int>(bench::entries(argument)));
  }
  return path;
}

// The floor of an import: the file read, each line converted from the code
// page and split at its commas into fields.
void BM_Baseline_ReadDecodeSplit(benchmark::State& state) {
  const std::string& path = payroll(state.range(0));
  for (auto _ : state) {
    const std::string bytes = readBoundedFile(path, kMaxImportBytes);
    CodePageText codePage(kLegacyCodePage);
    size_t fields = 0;
    for (std::string_view line : textLines(bytes)) {
      // Every line is decoded on its own, as the import would decode it.
      const std::optional<std::string> text = codePage.decode(line);
      if (!text) state.SkipWithError("not GB2312");
      std::vector<std::string> split;
      split.reserve(kLineFields);
      std::string_view rest = *text;
      // Each comma ends one field and the remainder after the last comma is added after the loop.
      // So "a,,b" gives "a", "" and "b", and a line with no comma gives one field.
      for (size_t comma; (comma = rest.find(',')) != std::string_view::npos; rest.remove_prefix(comma + 1))
        split.emplace_back(rest.substr(0, comma));
      split.emplace_back(rest);
      fields += split.size();
    }
    benchmark::DoNotOptimize(fields);
  }
}

void BM_ImportRecompute(benchmark::State& state) {
  const std::string& path = payroll(state.range(0));
  // The context is built once, outside the loop, so only the import and recomputation are timed.
  const RecalcContext ctx = detailContext(data().session.dictionaries);
  for (auto _ : state) {
    // A fresh grid every iteration, so no rows carry over from the last run.
    GridData g(detailGrid());
    replaceRows(g, readDetailFile(path));
    recalcAll(g, ctx);
    // Every person must come back as a row; a shortfall skips the benchmark.
    if (g.rowCount() != bench::entries(state.range(0))) state.SkipWithError("rows lost");
  }
}

void BM_ModelReset(benchmark::State& state) {
  // The grid is shown and its first events are processed before the loop, so the first layout and
  // paint are not timed.
  GridData g = data().imported();
  EditGrid grid(g, detailContext(data().session.dictionaries));
  // A fixed size keeps the number of visible rows, and so the painting work, the same on every
  // run.
  grid.resize(760, 260);
  grid.show();
  QApplication::processEvents();
  for (auto _ : state) {
    // The reset and what the window does after it: layout and painting.
    grid.reload();
    // repaint() paints at once rather than queuing, so the paint falls inside the timed iteration.
    grid.view()->viewport()->repaint();
    QApplication::processEvents();
  }
}

// The content as it is saved, once, for the baseline's shape.
std::string savedFile(const MaterialContent& content, RSimpleInfo& entry) {
  // Saved once, with the entry of the caller; the returned file name is dereferenced as present.
  return *saveMaterial(content, entry, data().session.dictionaries);
}

void BM_SaveDetail(benchmark::State& state) {
  const GridData g = data().imported();
  GridData summary(summaryGrid());
  // The summary is refreshed from the imported rows before the header and entry are made from it.
  refreshSummary(summary, g);
  DetailHeader header = newHeader(data().session.dictionaries, {2026, 12, 10});
  RSimpleInfo entry = indexEntry(newMaterialId(), header, summary, kStatusEnteredNotUploaded,
                                 data().session, {2026, 12, 10});
  for (auto _ : state) {
    // Collecting the content from header, summary and grid is inside the loop and so part of the
    // figure.
    const MaterialContent content = collectMaterial(header, summary, g, {2026, 12, 10});
    benchmark::DoNotOptimize(saveDetail(content, entry, data().session));
  }
}

// libxml2 alone: a tree of the saved file's shape built node by node and saved.
void rebuild(xmlDocPtr doc, xmlNodePtr from, xmlNodePtr to) {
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

void BM_Baseline_LibxmlWrite(benchmark::State& state) {
  const GridData g = data().imported();
  GridData summary(summaryGrid());
  DetailHeader header = newHeader(data().session.dictionaries, {2026, 12, 10});
  RSimpleInfo entry = indexEntry(newMaterialId(), header, summary, kStatusEnteredNotUploaded,
                                 data().session, {2026, 12, 10});
  // The list is saved once through the material writer, and the result is parsed only as the shape
  // to copy.
  const std::string path = std::string("xml/") + kUser + "/" +
                           savedFile(collectMaterial(header, summary, g, {2026, 12, 10}), entry);
  xmlDocPtr shape = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  const std::string out = path + ".baseline";
  for (auto _ : state) {
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, xmlDocGetRootElement(shape)->name, nullptr);
    xmlDocSetRootElement(doc, root);
    rebuild(doc, xmlDocGetRootElement(shape), root);
    xmlSaveFormatFileEnc(out.c_str(), doc, "GB2312", 1);
    xmlFreeDoc(doc);
  }
  xmlFreeDoc(shape);
}

BENCHMARK(BM_Baseline_ReadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ReadDecodeSplit)->Unit(benchmark::kMillisecond)->Arg(2500)->Arg(10000)->Arg(40000);
BENCHMARK(BM_ImportRecompute)->Unit(benchmark::kMillisecond)->Arg(2500)->Arg(10000)->Arg(40000);
BENCHMARK(BM_ModelReset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_LibxmlWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDetail)->Unit(benchmark::kMillisecond);

}  // namespace

// The QApplication must exist before any widget, as BM_ModelReset builds an EditGrid.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bench::Ratios ratios;
  for (long n : bench::kEntrySizes)
    ratios.push_back({"BM_ImportRecompute/" + std::to_string(n),
                      "BM_Baseline_ReadDecodeSplit/" + std::to_string(n)});
  ratios.push_back({"BM_ModelReset", "BM_Baseline_ReadText"});
  ratios.push_back({"BM_SaveDetail", "BM_Baseline_LibxmlWrite"});
  // 16 is the ratio of the two sizes compared, 40,000 / 2,500.
  return bench::runWithRatios(argc, argv, ratios,
                              {{"BM_ImportRecompute/2500", "BM_ImportRecompute/40000", 16},
                               {"BM_Baseline_ReadDecodeSplit/2500", "BM_Baseline_ReadDecodeSplit/40000", 16}});
}
