// Synchronisation without the network, the client's own work on what the
// server sends:
// - a large synchronisation: 1,000 materials (SB001 returns and GS001 lists;
//   half of them held locally in an older version, the other half new) and
//   the 23 dictionaries of a large set (150,000 records) in a newer version.
//   The comparison against the index and the dictionary files, then storing
//   what was received, against libxml2 alone parsing each received content
//   and saving it to a file (the same files and bytes), and against the same
//   with each file written as the store writes it (a temporary file flushed
//   to disk and renamed over the target). Every iteration starts from the
//   same program folder, restored outside the timed region;
// - comparing as many server entries against an index of 2,500, 10,000 and
//   40,000 materials, against libxml2's streaming reader merely reading that
//   index once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlsave.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/names.h"
#include "durable_write.h"
#include "generate.h"
#include "generate_dictionaries.h"
#include "ratio_reporter.h"
#include "sample_materials.h"
#include "server/sync.h"
#include "store/xml.h"

using namespace quill;
namespace fs = std::filesystem;

namespace {

constexpr const char* kUser = "bench";       // the user being synchronised, in xml/bench
constexpr const char* kLargeUser = "large";  // the owner of the 10,000-entry index
constexpr const char* kOldVersion = "20261101.1";
constexpr const char* kNewVersion = "20261201.1";

void replaceFirst(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

MaterialVO withoutContent(MaterialVO v) {
  v.content.clear();
  return v;
}

// ---- The large synchronisation ------------------------------------------------

struct SyncData {
  std::vector<MaterialVO> selectReply;       // what "select" lists: entries without contents
  std::unordered_map<std::string, const MaterialVO*> received;  // what "get" returns, by id
  std::vector<MaterialVO> receivedList;
  size_t expectedCandidates = 0;
  long long receivedBytes = 0;

  SyncData() {
    const bool smoke = bench::smokeRun();
    const int materials = smoke ? 8 : 1000;
    const long records = smoke ? 300 : 150000;
    fs::create_directories(userFolder(kUser));
    createUserIndex(kUser);

    // The dictionaries: the local files in the old version, the server's in the new one.
    bench::writeLargeDictionarySet(kUser, records);
    for (const DictionaryInfo& info : dictionaryInfos()) {
      MaterialVO v;
      const std::string file = info.file;
      v.materialId = v.materialTypeName = file.substr(0, file.size() - 4);
      v.dataClassCode = kDictionaryClass;
      v.userId = info.userFile ? kUser : "";
      v.version = kNewVersion;
      v.content = xml::Document::load(dictionaryPath(info, kUser)).toText();
      replaceFirst(v.content, std::string("<version>") + kOldVersion,
                   std::string("<version>") + kNewVersion);
      receivedList.push_back(std::move(v));
    }

    // The materials, written by the material writer in folders of their own
    // (small indexes keep the set-up short) and taken as the server's texts.
    const Dictionaries dictionaries = bench::versionedDictionaries();
    std::vector<MaterialVO> local;
    for (int i = 0; i < materials; ++i) {
      const std::string maker = "maker" + std::to_string(i / 50);
      if (i % 50 == 0) {
        fs::create_directories(userFolder(maker));
        createUserIndex(maker);
      }
      const bool persons = i % 2 == 1;
      RSimpleInfo e = bench::sampleEntry(maker, persons ? kClassPersonalTax : kClassReturns,
                                         persons ? "GS001" : "SB001", bench::monthBegin(i / 2));
      e.UserId = kUser;
      MaterialVO v = bench::materialVOOf(e);
      RSimpleInfo made = e;
      made.UserId = maker;
      v.content = bench::savedText(persons ? bench::samplePersons(30 + i % 40)
                                           : bench::sampleReturn(2 + i % 6),
                                   made, dictionaries);
      // The first half is held locally in version 1 and has version 2 at the server.
      v.version = "1";
      if (i < materials / 2) {
        local.push_back(v);
        local.back().status = kSyncNew;
        v.version = "2";
        replaceFirst(v.content, "<self>1</self>", "<self>2</self>");
      }
      receivedList.push_back(std::move(v));
    }
    // Some local materials the server does not have.
    for (int i = 0; i < materials / 10; ++i) {
      MaterialVO v = local[static_cast<size_t>(i)];
      v.materialId = "local-" + std::to_string(i);
      local.push_back(std::move(v));
    }
    StoreMaterials(local, kUser);
    for (const DictionaryInfo& info : dictionaryInfos())
      if (xml::Document::load(dictionaryPath(info, kUser)).root().childText("version") != kOldVersion)
        throw std::runtime_error("unexpected version in the generated dictionaries");

    for (const MaterialVO& v : receivedList) {
      received[v.materialId] = &v;
      receivedBytes += static_cast<long long>(v.content.size());
    }
    // "select" lists the materials before the dictionaries.
    for (size_t i = dictionaryInfos().size(); i < receivedList.size(); ++i)
      selectReply.push_back(withoutContent(receivedList[i]));
    for (size_t i = 0; i < dictionaryInfos().size(); ++i)
      selectReply.push_back(withoutContent(receivedList[i]));
    expectedCandidates = receivedList.size();

    // The state every iteration starts from.
    fs::create_directories("pristine/xml");
    for (const char* folder : {"xml/ZD_Pub", "xml/bench"})
      fs::copy(folder, std::string("pristine/") + folder, fs::copy_options::recursive);
    std::printf("Synchronisation: %d materials (%d local in an older version, %d local only) "
                "and %zu dictionaries, %lld bytes received\n",
                materials, materials / 2, materials / 10, dictionaryInfos().size(), receivedBytes);
  }

  void restore() const {
    for (const char* folder : {"xml/ZD_Pub", "xml/bench"}) {
      fs::remove_all(folder);
      fs::copy(std::string("pristine/") + folder, folder, fs::copy_options::recursive);
    }
  }
};

// ---- The large index ----------------------------------------------------------

struct IndexData {
  std::string user;
  std::vector<MaterialVO> server;
  explicit IndexData(long count) : user(std::string(kLargeUser) + std::to_string(count)) {
    bench::writeLargeIndex(user, static_cast<int>(count));
    // The server's view: a third as held locally, a third in a newer version,
    // a sixth the local index lacks (the local entries they replace are local only).
    int i = 0;
    for (const char* cls : {kClassReturns, kClassStatements, kClassPersonalTax, kClassInsurance})
      for (const RSimpleInfo& e : searchIndex(user, cls, "", "", "", "")) {
        MaterialVO v = bench::materialVOOf(e);
        switch (i++ % 6) {
          case 0: case 1: break;
          case 2: case 3: v.version = "2"; break;
          case 4: v.version = "0"; break;
          default: v.materialId = "server-" + std::to_string(i); break;
        }
        server.push_back(std::move(v));
      }
    std::printf("Comparison: %zu server entries against an index of %ld materials (%ju bytes)\n",
                server.size(), count, static_cast<uintmax_t>(fs::file_size(indexPath(user))));
  }
};

struct Data {
  bench::ScratchFolder folder;
  std::unique_ptr<SyncData> sync;
  std::map<long, std::unique_ptr<IndexData>> indexes;
};

Data& data() {
  static Data d;
  return d;
}

const SyncData& syncData() {
  Data& d = data();
  if (!d.sync) d.sync = std::make_unique<SyncData>();
  return *d.sync;
}

const IndexData& indexData(long argument) {
  std::unique_ptr<IndexData>& i = data().indexes[argument];
  if (!i) i = std::make_unique<IndexData>(bench::entries(argument));
  return *i;
}

// The client's part of a synchronisation: the candidates of "select" as
// SelectSyncCandidates finds them, the contents of "get" put in their place,
// and storing them.
size_t synchronise(const SyncData& d) {
  const SplitEntries offered = splitByClass(d.selectReply);
  std::vector<MaterialVO> candidates;
  for (MaterialVO& v : compareMaterials(kUser, "", offered.materials))
    if (v.status == kSyncNew || v.status == kSyncNewer) candidates.push_back(std::move(v));
  for (MaterialVO& v : compareDictionaries(kUser, offered.dictionaries)) candidates.push_back(std::move(v));

  std::vector<MaterialVO> fetched;
  for (const MaterialVO& c : candidates) {
    MaterialVO v = *d.received.at(c.materialId);
    v.status = c.status;
    fetched.push_back(std::move(v));
  }
  StoreFetched(std::move(fetched), kUser);
  return candidates.size();
}

void BM_Synchronise(benchmark::State& state) {
  const SyncData& d = syncData();
  size_t candidates = 0;
  for (auto _ : state) {
    state.PauseTiming();
    d.restore();
    state.ResumeTiming();
    candidates = synchronise(d);
  }
  if (candidates != d.expectedCandidates)
    state.SkipWithError("the comparison did not select every newer and new entry");
  state.counters["stored"] = static_cast<double>(candidates);
  state.SetBytesProcessed(state.iterations() * d.receivedBytes);
}

// libxml2 alone: each received content parsed and saved to a file of its own.
void parseAndSave(benchmark::State& state, bool durable) {
  const SyncData& d = syncData();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all("plain");
    fs::create_directory("plain");
    state.ResumeTiming();
    int n = 0;
    for (const MaterialVO& v : d.receivedList) {
      const std::string path = "plain/" + std::to_string(n++) + ".xml";
      xmlDocPtr doc = xmlReadMemory(v.content.data(), static_cast<int>(v.content.size()), nullptr,
                                    "UTF-8", XML_PARSE_NONET | XML_PARSE_NOBLANKS);
      if (!durable) {
        xmlSaveFormatFileEnc(path.c_str(), doc, "GB2312", 1);
      } else {
        bench::writeDurably(doc, path);
      }
      xmlFreeDoc(doc);
    }
  }
  state.SetBytesProcessed(state.iterations() * d.receivedBytes);
}

void BM_Baseline_ParseSaveFiles(benchmark::State& s) { parseAndSave(s, false); }
void BM_Baseline_ParseSaveFlushFiles(benchmark::State& s) { parseAndSave(s, true); }

// ---- The comparison -----------------------------------------------------------

void BM_Baseline_StreamReadIndex(benchmark::State& state) {
  const std::string path = indexPath(indexData(state.range(0)).user);
  for (auto _ : state) {
    xmlTextReaderPtr r = xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET);
    while (xmlTextReaderRead(r) == 1) {
    }
    xmlFreeTextReader(r);
  }
}

void BM_CompareMaterials(benchmark::State& state) {
  const IndexData& d = indexData(state.range(0));
  size_t out = 0;
  for (auto _ : state) {
    std::vector<MaterialVO> states = compareMaterials(d.user, "", d.server);
    out = states.size();
    benchmark::DoNotOptimize(states);
  }
  // Every entry but the equal thirds, and the local entries the new ids displaced.
  const size_t equal = (d.server.size() + 5) / 6 + (d.server.size() + 4) / 6;
  const size_t displaced = d.server.size() / 6;
  if (out != d.server.size() - equal + displaced)
    state.SkipWithError("the comparison gave an unexpected number of entries");
}

BENCHMARK(BM_Baseline_ParseSaveFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_ParseSaveFlushFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Synchronise)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Baseline_StreamReadIndex)->Unit(benchmark::kMillisecond)->Arg(2500)->Arg(10000)->Arg(40000);
BENCHMARK(BM_CompareMaterials)->Unit(benchmark::kMillisecond)->Arg(2500)->Arg(10000)->Arg(40000);

}  // namespace

int main(int argc, char** argv) {
  bench::Ratios ratios = {{"BM_Synchronise/real_time", "BM_Baseline_ParseSaveFiles/real_time"},
                          {"BM_Synchronise/real_time", "BM_Baseline_ParseSaveFlushFiles/real_time"}};
  for (long n : bench::kEntrySizes)
    ratios.push_back({"BM_CompareMaterials/" + std::to_string(n),
                      "BM_Baseline_StreamReadIndex/" + std::to_string(n)});
  return bench::runWithRatios(argc, argv, ratios,
                              {{"BM_CompareMaterials/2500", "BM_CompareMaterials/40000", 16}});
}
