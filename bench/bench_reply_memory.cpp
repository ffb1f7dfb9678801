// The memory a reply takes while the client reads it, against the reply's
// size measured in the same run: the peak of the heap (every allocation of
// the process counted, the C++ library's, libxml2's and libcurl's alike) from
// before the first byte arrives until the reply's objects are made, minus
// what was live before, over the reply's size. The reply arrives in pieces as
// from the network and is never held whole, as in the client.
//
// - a "select" answer of a million small items, each a MaterialVO with the
//   few fields that name it, written in the array (about 240 bytes each);
// - a "select" answer as the stand-in's SOAP-encoding server writes it: every
//   MaterialVO a multiRef with all its fields, its flag a reference to one
//   shared Boolean, reached from the array by href, the multiRefs in an order
//   of the server's own (not the array's);
// - a "get" answer with the 23 dictionaries of a large taxpayer, 44 MB in
//   all, the levy terms one text of about 30 MB.
//
// Each is also decoded from the whole text in memory (the text counted), and
// timed against libxml2 merely reading the same pieces with no handlers.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <functional>
#include <string>

#include "heap_counter.h"
#include "ratio_reporter.h"
#include "base/error.h"
#include "server/remotable.h"

using namespace quill;

namespace {

constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
    "<soapenv:Body>\n<ns1:executeResponse soapenv:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:ns1=\"urn:WSAgent\">";
constexpr const char* kTail = "</soapenv:Body></soapenv:Envelope>\n";
constexpr const char* kEncoding = "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\"";

std::string guid(long i) {
  char id[40];
  std::snprintf(id, sizeof id, "5B0C6F3E-2A41-4C7D-9E15-%012ld", i);
  return id;
}

std::string field(const char* name, const std::string& value, const char* type = "xsd:string") {
  return std::string("<") + name + " xsi:type=\"" + type + "\">" + value + "</" + name + ">";
}

// Writes a reply piece by piece: each call of `next` appends the next part
// to the piece until the reply is done.
class Reply {
 public:
  using Part = std::function<bool(std::string&)>;  // false once it has nothing more
  explicit Reply(Part next) : next_(std::move(next)) {}
  // Hands the reply on in pieces of about 64 KB; returns its size.
  size_t send(const std::function<void(std::string_view)>& to) const {
    std::string piece;
    size_t total = 0;
    bool more = true;
    while (more) {
      piece.clear();
      while (piece.size() < 64 * 1024 && (more = next_(piece))) {
      }
      total += piece.size();
      to(piece);
    }
    return total;
  }

 private:
  Part next_;
};

// Small items in the array: what identifies a material and little more.
Reply smallItems(long count) {
  long i = -1;
  return Reply([=](std::string& out) mutable {
    if (i == -1) {
      out += kHead;
      out += "<executeReturn xsi:type=\"ns1:WSCommandContext\"><actionForm xsi:type=\"ns1:MaterialForm\">"
             "<materialVOArray xsi:type=\"soapenc:Array\" soapenc:arrayType=\"ns1:MaterialVO[" +
             std::to_string(count) + "]\" " + kEncoding + ">";
    } else if (i < count) {
      out += "<item xsi:type=\"ns1:MaterialVO\">" + field("materialId", guid(i)) + field("dataClassCode", "01") +
             field("materialTypeCode", "SB001") + field("version", "1") + "</item>";
    } else {
      out += "</materialVOArray>" + field("methodName", "select") + field("success", "true", "xsd:boolean") +
             "</actionForm>" + field("commandName", "SyncDataCommand") + "</executeReturn></ns1:executeResponse>";
      out += kTail;
      return false;
    }
    ++i;
    return true;
  });
}

// The select answer of a SOAP-encoding server: every item a multiRef.
Reply multiRefItems(long count) {
  enum Phase { Start, References, Form, Items, End };
  Phase phase = Start;
  long i = 0;
  return Reply([=](std::string& out) mutable {
    const std::string head = std::string("<multiRef soapenc:root=\"0\" soapenv:encodingStyle=\"") +
                             "http://schemas.xmlsoap.org/soap/encoding/\" " + kEncoding + " xmlns:ns2=\"urn:WSAgent\" ";
    switch (phase) {
      case Start:
        out += kHead;
        out += "<executeReturn href=\"#id0\"/></ns1:executeResponse>\n" + head +
               "id=\"id0\" xsi:type=\"ns2:WSCommandContext\"><actionForm href=\"#id1\"/>" +
               field("commandName", "SyncDataCommand", "soapenc:string") + "</multiRef>\n" + head +
               "id=\"id1\" xsi:type=\"ns2:MaterialForm\"><materialVOArray xsi:type=\"soapenc:Array\" "
               "soapenc:arrayType=\"ns2:MaterialVO[" + std::to_string(count) + "]\">";
        phase = References;
        return true;
      case References:
        out += "<item href=\"#id" + std::to_string(i + 2) + "\"/>";
        if (++i == count) phase = Form;
        return true;
      case Form:
        out += "</materialVOArray>" + field("methodName", "select", "soapenc:string") +
               field("success", "true", "xsd:boolean") + "</multiRef>\n" + head +
               "id=\"flag\" xsi:type=\"xsd:boolean\">false</multiRef>\n";
        phase = Items;
        i = 0;
        return true;
      case Items: {
        // The items in an order of their own: a stride through the array.
        const long k = static_cast<long>((static_cast<unsigned long long>(i) * 7919) % static_cast<unsigned long long>(count));
        out += head + "id=\"id" + std::to_string(k + 2) + "\" xsi:type=\"ns2:MaterialVO\">" +
               "<flag href=\"#flag\"/>" + field("materialId", guid(k), "soapenc:string") +
               field("dataClassCode", "01", "soapenc:string") + field("materialTypeCode", "SB001", "soapenc:string") +
               field("materialTypeName", "营业税纳税解缴申报表", "soapenc:string") +
               "<fileName xsi:type=\"soapenc:string\" xsi:nil=\"true\"/>" +
               field("taxTermBegin", "2026-10-01", "soapenc:string") +
               field("taxTermEnd", "2026-10-31", "soapenc:string") + field("taxFinal", "6400.00", "soapenc:string") +
               field("taxStutasCode", "2", "soapenc:string") + field("taxStutasName", "已上传", "soapenc:string") +
               field("userId", "310104000000001", "soapenc:string") +
               "<bankCode xsi:type=\"soapenc:string\" xsi:nil=\"true\"/><bankAccount xsi:type=\"soapenc:string\" "
               "xsi:nil=\"true\"/>" +
               field("declareDate", "2026-11-08", "soapenc:string") +
               field("occurTime", "2026-11-08", "soapenc:string") + field("version", "1", "soapenc:string") +
               "<content xsi:type=\"soapenc:string\" xsi:nil=\"true\"/><status xsi:type=\"soapenc:string\" "
               "xsi:nil=\"true\"/></multiRef>\n";
        if (++i == count) phase = End;
        return true;
      }
      case End:
        out += kTail;
        return false;
    }
    return false;
  });
}

// The get answer with 23 dictionaries: one of about 30 MB, two of 6 and 4 MB,
// the rest small; each content escaped, written record by record.
Reply dictionaries(double scale) {
  enum Phase { Start, ItemHead, Records, ItemEnd, End };
  Phase phase = Start;
  int item = 0;
  size_t written = 0, bytes = 0;
  long record = 0;
  return Reply([=](std::string& out) mutable {
    const std::string name = "ZD_Dictionary" + std::to_string(item);
    switch (phase) {
      case Start:
        out += kHead;
        out += "<executeReturn xsi:type=\"ns1:WSCommandContext\"><actionForm xsi:type=\"ns1:MaterialForm\">"
               "<materialVOArray xsi:type=\"soapenc:Array\" soapenc:arrayType=\"ns1:MaterialVO[23]\" " +
               std::string(kEncoding) + ">";
        phase = ItemHead;
        return true;
      case ItemHead:
        bytes = static_cast<size_t>(scale * (item == 0 ? 30e6 : item == 1 ? 6e6 : item == 2 ? 4e6 : 2e5));
        written = 0;
        out += "<item xsi:type=\"ns1:MaterialVO\">" + field("materialId", name) + field("dataClassCode", "dic") +
               field("materialTypeName", name) + field("version", "20261201.1") +
               "<content xsi:type=\"xsd:string\">&lt;?xml version=\"1.0\" encoding=\"GB2312\"?&gt;\n&lt;" + name +
               "s&gt;\n";
        phase = Records;
        return true;
      case Records: {
        const std::string r = "  &lt;" + name + " NumId=\"" + std::to_string(record++) +
                              "\"&gt;\n    &lt;TaxTermStart&gt;2025-01-01&lt;/TaxTermStart&gt;\n"
                              "    &lt;TaxTermEnd&gt;2025-01-31&lt;/TaxTermEnd&gt;\n"
                              "    &lt;OrgDeptCode&gt;13101040000&lt;/OrgDeptCode&gt;\n  &lt;/" + name + "&gt;\n";
        out += r;
        written += r.size();
        if (written >= bytes) phase = ItemEnd;
        return true;
      }
      case ItemEnd:
        out += "&lt;/" + name + "s&gt;\n</content></item>";
        phase = ++item < 23 ? ItemHead : End;
        return true;
      case End:
        out += "</materialVOArray>" + field("methodName", "get") + field("success", "true", "xsd:boolean") +
               "</actionForm></executeReturn></ns1:executeResponse>";
        out += kTail;
        return false;
    }
    return false;
  });
}

size_t itemsOf(const WSCommandContext& c) { return std::get<MaterialForm>(c.actionForm).materialVOArray.size(); }

// Decodes a reply as it arrives; records the peak over its size.
void arriving(benchmark::State& state, const Reply& reply, size_t items) {
  for (auto _ : state) {
    const std::int64_t before = bench::heap::live();
    bench::heap::resetPeak();
    ContextReader reader;
    const size_t size = reply.send([&](std::string_view piece) { reader.feed(piece); });
    const WSCommandContext c = reader.finish();
    const double peak = static_cast<double>(bench::heap::peak() - before);
    if (itemsOf(c) != items) state.SkipWithError("the reply did not decode to all its items");
    state.counters["reply_MB"] = static_cast<double>(size) / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_per_reply"] = peak / static_cast<double>(size);
  }
}

// Decodes a reply held whole as text; the text counts in the peak.
void whole(benchmark::State& state, const Reply& reply, size_t items) {
  for (auto _ : state) {
    const std::int64_t before = bench::heap::live();
    bench::heap::resetPeak();
    std::string text;
    reply.send([&](std::string_view piece) { text += piece; });
    text.shrink_to_fit();
    const size_t size = text.size();
    bench::heap::resetPeak();  // the text as a transport keeps it, not as it was grown here
    WSCommandContext c;
    try {
      c = contextFromReply(std::move(text));
    } catch (const Error& e) {
      // The text held counts: a reply whose objects need more than twice its
      // size is refused when it is read whole.
      state.SkipWithError(e.what());
      return;
    }
    const double peak = static_cast<double>(bench::heap::peak() - before);
    if (itemsOf(c) != items) state.SkipWithError("the reply did not decode to all its items");
    state.counters["reply_MB"] = static_cast<double>(size) / 1e6;
    state.counters["peak_per_reply"] = peak / static_cast<double>(size);
  }
}

// libxml2 alone reading the same pieces, with no handler at all.
void libxml2Only(benchmark::State& state, const Reply& reply) {
  for (auto _ : state) {
    xmlSAXHandler none{};
    none.initialized = XML_SAX2_MAGIC;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&none, nullptr, nullptr, 0, nullptr);
    xmlCtxtUseOptions(ctxt, XML_PARSE_HUGE | XML_PARSE_NONET);
    reply.send([&](std::string_view piece) {
      xmlParseChunk(ctxt, piece.data(), static_cast<int>(piece.size()), 0);
    });
    xmlParseChunk(ctxt, nullptr, 0, 1);
    if (!ctxt->wellFormed) state.SkipWithError("libxml2 found the reply malformed");
    xmlFreeParserCtxt(ctxt);
  }
}

long smallCount() { return bench::smokeRun() ? 2000 : 1000000; }
long multiRefCount() { return bench::smokeRun() ? 2000 : 400000; }
double dictionaryScale() { return bench::smokeRun() ? 0.01 : 1.0; }

void BM_SmallItemsArriving(benchmark::State& s) { arriving(s, smallItems(smallCount()), smallCount()); }
void BM_SmallItemsWhole(benchmark::State& s) { whole(s, smallItems(smallCount()), smallCount()); }
void BM_Baseline_SmallItemsLibxml2(benchmark::State& s) { libxml2Only(s, smallItems(smallCount())); }
void BM_MultiRefItemsArriving(benchmark::State& s) { arriving(s, multiRefItems(multiRefCount()), multiRefCount()); }
void BM_MultiRefItemsWhole(benchmark::State& s) { whole(s, multiRefItems(multiRefCount()), multiRefCount()); }
void BM_Baseline_MultiRefItemsLibxml2(benchmark::State& s) { libxml2Only(s, multiRefItems(multiRefCount())); }
void BM_DictionariesArriving(benchmark::State& s) { arriving(s, dictionaries(dictionaryScale()), 23); }
void BM_DictionariesWhole(benchmark::State& s) { whole(s, dictionaries(dictionaryScale()), 23); }
void BM_Baseline_DictionariesLibxml2(benchmark::State& s) { libxml2Only(s, dictionaries(dictionaryScale())); }

BENCHMARK(BM_SmallItemsArriving)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SmallItemsWhole)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Baseline_SmallItemsLibxml2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MultiRefItemsArriving)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MultiRefItemsWhole)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Baseline_MultiRefItemsLibxml2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DictionariesArriving)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DictionariesWhole)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Baseline_DictionariesLibxml2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv,
                              {{"BM_SmallItemsArriving/iterations:1", "BM_Baseline_SmallItemsLibxml2/iterations:1"},
                               {"BM_MultiRefItemsArriving/iterations:1",
                                "BM_Baseline_MultiRefItemsLibxml2/iterations:1"},
                               {"BM_DictionariesArriving/iterations:1",
                                "BM_Baseline_DictionariesLibxml2/iterations:1"}});
}
