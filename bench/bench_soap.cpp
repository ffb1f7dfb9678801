// The SOAP layer with 100 materials of 50 KB (SB001 returns as the material
// writer saves them, Chinese included):
// - encoding the upload request ("DataManageCommand" with the texts in an
//   InfomationVO) into the envelope text, against libxml2 building a tree of
//   100 string elements holding the same texts and dumping it to memory, and
//   against the dump alone of that tree built beforehand;
// - decoding the reply of a "get" (a MaterialForm with 100 MaterialVO) into
//   the client's objects, against libxml2 merely parsing the same text. The
//   reply is measured as the codec's own encoder writes it (values inline) and
//   as a SOAP-encoding server writes it (every struct a multiRef reached
//   through href="#id"), built node by node with libxml2.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "generate.h"
#include "ratio_reporter.h"
#include "sample_materials.h"
#include "server/remotable.h"
#include "server/soap.h"

using namespace quill;

namespace {

constexpr const char* kUser = "bench";

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// ---- The reply as a SOAP-encoding server writes it ----------------------------

// Writes a value tree as multiRef elements: the return element and every
// struct field that is a struct refer to a multiRef by href; arrays stand in
// their owner with an href per item. Each multiRef declares the prefixes of
// its types itself, as such servers do.
class MultiRefWriter {
 public:
  MultiRefWriter() {
    doc_ = xmlNewDoc(X("1.0"));
    xmlNodePtr envelope = xmlNewDocNode(doc_, nullptr, X("Envelope"), nullptr);
    xmlDocSetRootElement(doc_, envelope);
    soapenv_ = xmlNewNs(envelope, X(soap::kEnvelopeNs), X("soapenv"));
    xsd_ = xmlNewNs(envelope, X(soap::kXsdNs), X("xsd"));
    xsi_ = xmlNewNs(envelope, X(soap::kXsiNs), X("xsi"));
    xmlSetNs(envelope, soapenv_);
    body_ = xmlNewChild(envelope, soapenv_, X("Body"), nullptr);
  }
  ~MultiRefWriter() { xmlFreeDoc(doc_); }

  std::string reply(const soap::Value& returned) {
    xmlNodePtr response = xmlNewChild(body_, nullptr, X("executeResponse"), nullptr);
    xmlSetNs(response, xmlNewNs(response, X(kServiceNs), X("ns1")));
    xmlSetNsProp(response, soapenv_, X("encodingStyle"), X(soap::kEncodingNs));
    reference(child(response, "executeReturn"), returned);
    while (!pending_.empty()) {
      auto [id, value] = pending_.front();
      pending_.pop_front();
      writeMultiRef(id, *value);
    }
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc_, &bytes, &size, "UTF-8");
    std::string out(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    xmlFree(bytes);
    return out;
  }

 private:
  void reference(xmlNodePtr at, const soap::Value& v) {
    const std::string id = "id" + std::to_string(next_++);
    xmlSetProp(at, X("href"), X(("#" + id).c_str()));
    pending_.emplace_back(id, &v);
  }

  void writeMultiRef(const std::string& id, const soap::Value& v) {
    xmlNodePtr m = child(body_, "multiRef");
    xmlSetProp(m, X("id"), X(id.c_str()));
    xmlNsPtr soapenc = xmlNewNs(m, X(soap::kEncodingNs), X("soapenc"));
    xmlNsPtr types = xmlNewNs(m, X(v.type.ns.c_str()), X(("ns" + std::to_string(++prefixes_)).c_str()));
    xmlSetNsProp(m, soapenc, X("root"), X("0"));
    xmlSetNsProp(m, soapenv_, X("encodingStyle"), X(soap::kEncodingNs));
    xmlSetNsProp(m, xsi_, X("type"), X(qualified(types, v.type.name).c_str()));
    for (const auto& [name, field] : v.fields) writeField(m, name, *field, soapenc);
  }

  void writeField(xmlNodePtr parent, const std::string& name, const soap::Value& v,
                  xmlNsPtr soapenc) {
    switch (v.kind) {
      case soap::Value::Kind::Nil: {
        xmlSetNsProp(child(parent, name), xsi_, X("nil"), X("true"));
        break;
      }
      case soap::Value::Kind::Simple: {
        xmlNodePtr e = child(parent, name);
        xmlAddChild(e, xmlNewDocTextLen(doc_, X(v.text.c_str()), static_cast<int>(v.text.size())));
        xmlSetNsProp(e, xsi_, X("type"), X(("xsd:" + v.type.name).c_str()));
        break;
      }
      case soap::Value::Kind::Struct:
        reference(child(parent, name), v);
        break;
      case soap::Value::Kind::Array: {
        xmlNodePtr a = child(parent, name);
        xmlNsPtr types = xmlNewNs(a, X(v.type.ns.c_str()), X(("ns" + std::to_string(++prefixes_)).c_str()));
        xmlSetNsProp(a, soapenc, X("arrayType"),
                     X((qualified(types, v.type.name) + "[" + std::to_string(v.items.size()) + "]").c_str()));
        xmlSetNsProp(a, xsi_, X("type"), X("soapenc:Array"));
        for (const soap::ValuePtr& item : v.items) {
          if (item->kind == soap::Value::Kind::Struct)
            reference(child(a, name), *item);
          else
            writeField(a, name, *item, soapenc);
        }
        break;
      }
    }
  }

  static std::string qualified(xmlNsPtr ns, const std::string& name) {
    return reinterpret_cast<const char*>(ns->prefix) + (":" + name);
  }

  // An element without a namespace (xmlNewChild would give it its parent's).
  xmlNodePtr child(xmlNodePtr parent, const std::string& name) {
    return xmlAddChild(parent, xmlNewDocNode(doc_, nullptr, X(name.c_str()), nullptr));
  }

  xmlDocPtr doc_;
  xmlNsPtr soapenv_, xsd_, xsi_;
  xmlNodePtr body_;
  int next_ = 0;      // multiRef ids
  int prefixes_ = 1;  // ns1 is the response's
  std::deque<std::pair<std::string, const soap::Value*>> pending_;
};

// ---- The data -----------------------------------------------------------------

struct Data {
  bench::ScratchFolder folder;
  std::vector<std::string> texts;
  WSCommandContext upload;
  WSCommandContext getReply;
  std::string inlineReply;
  std::string multiRefReply;
  std::string problem;  // what is wrong with the data, if anything

  Data() {
    const bool smoke = bench::smokeRun();
    const int count = smoke ? 4 : 100;
    const size_t bytes = smoke ? 4 * 1024 : 50 * 1024;
    std::filesystem::create_directories(std::string("xml/") + kUser);
    createUserIndex(kUser);
    const Dictionaries dictionaries = bench::versionedDictionaries();
    const int rows = bench::returnRowsFor(kUser, bytes, dictionaries);

    InfomationVO info;
    MaterialForm got;
    got.methodName = "get";
    got.userId = kUser;
    got.success = true;
    for (int i = 0; i < count; ++i) {
      RSimpleInfo entry = bench::sampleEntry(kUser, "01", "SB001", bench::monthBegin(i));
      texts.push_back(bench::savedText(bench::sampleReturn(rows), entry, dictionaries));
      info.dataArray.push_back(texts.back());
      MaterialVO vo = bench::materialVOOf(entry);
      vo.flag = true;
      vo.fileName = "SB001" + entry.TaxTermBegin.substr(0, 4) + entry.TaxTermBegin.substr(5, 2) + "01001.xml";
      vo.userId = kUser;
      vo.version = "1";
      vo.content = texts.back();
      got.materialVOArray.push_back(std::move(vo));
    }
    info.transType = "01";
    info.userId = kUser;
    info.password = "123456";
    upload.commandName = "DataManageCommand";
    upload.usertrans = true;
    upload.actionForm = std::move(info);

    getReply.commandName = "SyncDataCommand";
    getReply.actionForm = std::move(got);
    const soap::Value reply = toValue(getReply);
    inlineReply = soap::encodeCall(kServiceNs, "executeResponse", "executeReturn", reply);
    multiRefReply = MultiRefWriter().reply(reply);

    // Both replies must read back as the objects they were written from.
    for (const std::string* text : {&inlineReply, &multiRefReply})
      if (contextFromReply(*text) != getReply)
        problem = "a reply did not decode to the objects it was written from";
    std::printf("Material text: %zu bytes (%d rows per table); upload envelope %zu bytes; "
                "get reply %zu bytes inline, %zu bytes with multiRefs\n",
                texts.front().size(), rows,
                soap::encodeCall(kServiceNs, "execute", "wscc", toValue(upload)).size(),
                inlineReply.size(), multiRefReply.size());
  }
};

Data& data() {
  static Data d;
  return d;
}

bool usable(benchmark::State& state) {
  if (data().problem.empty()) return true;
  state.SkipWithError(data().problem.c_str());
  return false;
}

// libxml2 alone: a document of 100 string elements holding the texts.
xmlDocPtr textsTree(const std::vector<std::string>& texts) {
  xmlDocPtr doc = xmlNewDoc(X("1.0"));
  xmlNodePtr root = xmlNewDocNode(doc, nullptr, X("dataArray"), nullptr);
  xmlDocSetRootElement(doc, root);
  for (const std::string& t : texts) {
    xmlNodePtr item = xmlNewDocNode(doc, nullptr, X("item"), nullptr);
    xmlAddChild(root, item);
    xmlAddChild(item, xmlNewDocTextLen(doc, X(t.c_str()), static_cast<int>(t.size())));
  }
  return doc;
}

size_t dump(xmlDocPtr doc) {
  xmlChar* bytes = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc, &bytes, &size, "UTF-8");
  benchmark::DoNotOptimize(bytes);
  xmlFree(bytes);
  return static_cast<size_t>(size);
}

void BM_Baseline_BuildDumpTexts(benchmark::State& state) {
  if (!usable(state)) return;
  size_t bytes = 0;
  for (auto _ : state) {
    xmlDocPtr doc = textsTree(data().texts);
    bytes = dump(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Baseline_DumpTexts(benchmark::State& state) {
  if (!usable(state)) return;
  xmlDocPtr doc = textsTree(data().texts);
  size_t bytes = 0;
  for (auto _ : state) bytes = dump(doc);
  xmlFreeDoc(doc);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// What the transport does before posting an upload: the objects into a value
// tree, the tree into the envelope text.
void BM_EncodeUpload(benchmark::State& state) {
  if (!usable(state)) return;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string envelope = soap::encodeCall(kServiceNs, "execute", "wscc", toValue(data().upload));
    bytes = envelope.size();
    benchmark::DoNotOptimize(envelope);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void parseOnly(benchmark::State& state, const std::string& text) {
  if (!usable(state)) return;
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// What the transport does with a reply: the text into a value tree, the tree into the objects.
void decode(benchmark::State& state, const std::string& text) {
  if (!usable(state)) return;
  size_t materials = 0;
  for (auto _ : state) {
    WSCommandContext reply = contextFromReply(text);
    materials = std::get<MaterialForm>(reply.actionForm).materialVOArray.size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["materials"] = static_cast<double>(materials);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Baseline_ParseInlineReply(benchmark::State& s) { parseOnly(s, data().inlineReply); }
void BM_DecodeInlineReply(benchmark::State& s) { decode(s, data().inlineReply); }
void BM_Baseline_ParseMultiRefReply(benchmark::State& s) { parseOnly(s, data().multiRefReply); }
void BM_DecodeMultiRefReply(benchmark::State& s) { decode(s, data().multiRefReply); }

BENCHMARK(BM_Baseline_BuildDumpTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_DumpTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeUpload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ParseInlineReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeInlineReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ParseMultiRefReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMultiRefReply)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv,
                              {{"BM_EncodeUpload", "BM_Baseline_BuildDumpTexts"},
                               {"BM_EncodeUpload", "BM_Baseline_DumpTexts"},
                               {"BM_DecodeInlineReply", "BM_Baseline_ParseInlineReply"},
                               {"BM_DecodeMultiRefReply", "BM_Baseline_ParseMultiRefReply"}});
}
