#include "store/receipts.h"

#include <filesystem>

#include "base/error.h"
#include "base/text_file.h"
#include "base/utf8.h"
#include "store/xml.h"

namespace quill {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRoot = "Receipts";

// Cuts a text to at most `chars` characters without splitting one.
std::string cutText(const std::string& text, std::size_t chars) {
  std::string cut = leftChars(text, chars);
  return cut.size() < text.size() ? cut + "…" : cut;
}

bool validUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = utf8SequenceLength(static_cast<unsigned char>(text[i]));
    if (len == 0 || i + len > text.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

Receipt readOne(const xml::Node& n) {
  Receipt r;
  r.result = n.childText("Result");
  r.dealMsg = n.childText("DealMsg");
  r.time = n.childText("Time");
  r.transType = n.childText("TransType");
  r.userId = n.childText("UserId");
  for (const xml::Node& m : n.children("Material"))
    r.materials.push_back({m.childText("MaterialId"), m.childText("MaterialTypeCode"),
                           m.childText("MaterialTypeName"), m.childText("FileName"),
                           m.childText("Version")});
  return r;
}

void writeOne(xml::Node parent, const Receipt& r) {
  xml::Node n = parent.append("Receipt");
  n.append("Result", r.result);
  n.append("DealMsg", r.dealMsg);
  n.append("Time", r.time);
  n.append("TransType", r.transType);
  n.append("UserId", r.userId);
  for (const ReceiptMaterial& m : r.materials) {
    xml::Node e = n.append("Material");
    e.append("MaterialId", m.MaterialId);
    e.append("MaterialTypeCode", m.MaterialTypeCode);
    e.append("MaterialTypeName", m.MaterialTypeName);
    e.append("FileName", m.FileName);
    e.append("Version", m.Version);
  }
}

xml::Document loadFile(const std::string& path, std::size_t maxBytes) {
  const std::string text = readBoundedFile(path, maxBytes);
  xml::Document doc = xml::Document::parse(text, path);
  if (!doc.root().is(kRoot)) throw Error("回执文件" + path + "不是回执文件");
  return doc;
}

std::vector<Receipt> readFrom(const std::string& path, std::size_t maxBytes) {
  const xml::Document doc = loadFile(path, maxBytes);
  std::vector<xml::Node> nodes = doc.root().children("Receipt");
  const size_t first = nodes.size() > kReceiptsKept ? nodes.size() - kReceiptsKept : 0;
  std::vector<Receipt> out;
  out.reserve(nodes.size() - first);
  for (size_t i = first; i < nodes.size(); ++i) out.push_back(readOne(nodes[i]));
  return out;
}

// The text of a receipts file cut to the read bound and to kReceiptsKept,
// the oldest receipts going first (the newest one stays). Each receipt is
// written the same wherever it stands, so they are cut from the text at their
// tags; markup in the values is escaped, so the tag stands only where a
// receipt begins.
std::string fitting(std::string text) {
  const std::string tag = "<Receipt>";
  std::vector<std::size_t> starts;
  for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + tag.size()))
    starts.push_back(at);
  if (starts.empty()) return text;
  std::size_t keepFrom = starts.size() > kReceiptsKept ? starts.size() - kReceiptsKept : 0;
  const std::size_t excess = text.size() > kReceiptsMaxBytes ? text.size() - kReceiptsMaxBytes : 0;
  while (keepFrom + 1 < starts.size() && starts[keepFrom] - starts[0] < excess) ++keepFrom;
  return text.erase(starts[0], starts[keepFrom] - starts[0]);
}

// Checks that a text is a receipts file, without building its tree.
struct ReceiptsRoot : xml::Events {
  int depth = 0;
  void start(const xml::StartTag& tag) override {
    if (depth++ == 0 && tag.localName != kRoot) throw Error("不是回执文件");
  }
  void text(std::string_view) override {}
  void end() override { --depth; }
};

// The text of one receipt as the file holds it, indented as in the whole file.
std::string serializedReceipt(const Receipt& receipt) {
  xml::Document one = xml::Document::create(kRoot, "UTF-8");
  writeOne(one.root(), receipt);
  const std::string text = one.serialize();
  // From the start of the receipt's line to the root's end tag.
  const std::size_t line = text.rfind('\n', text.find("<Receipt>")) + 1;
  return text.substr(line, text.rfind("</" + std::string(kRoot) + ">") - line);
}

// The file with a receipt added: spliced into the text of a file this module
// wrote (no comments, sections or instructions, a closing root tag), or else
// written anew from the file's tree. Nothing but a valid receipts file is
// spliced: the old text is parsed first.
std::string withReceipt(const std::string& path, const std::string& old, const Receipt& receipt) {
  const std::string close = "</" + std::string(kRoot) + ">";
  const std::size_t end = old.rfind(close);
  const bool plain = end != std::string::npos && old.find("<!", 0) == std::string::npos &&
                     old.find("<?", 1) == std::string::npos &&
                     old.find_first_not_of(" \t\r\n", end + close.size()) == std::string::npos;
  if (plain) {
    ReceiptsRoot root;
    xml::parseEvents(old, path, root);
    // The receipt begins on a line of its own.
    std::string text = old.substr(0, end);
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += serializedReceipt(receipt);
    text += old.substr(end);
    return text;
  }
  xml::Document doc = xml::Document::parse(old, path);
  if (!doc.root().is(kRoot)) throw Error("回执文件" + path + "不是回执文件");
  writeOne(doc.root(), receipt);
  return doc.serialize();
}

// Invalid UTF-8 or control characters from the server are replaced rather than
// letting the receipt fail to be written.
std::string storable(const std::string& text) {
  std::string out = validUtf8(text) ? text : std::string("（无法识别的文字）");
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') c = ' ';
  return out;
}

}  // namespace

Receipt makeReceipt(const std::string& result, const std::string& dealMsg, const std::string& time,
                    const std::string& transType, const std::string& userId, const InfoList& entries) {
  Receipt r{storable(result), cutText(storable(dealMsg), kReceiptMessageMaxChars), time,
            transType, userId, {}};
  for (const RSimpleInfo& e : entries)
    r.materials.push_back(
        {e.MaterialId, e.MaterialTypeCode, e.MaterialTypeName, e.FileName, e.Version});
  return r;
}

void addReceipt(const std::string& userFolder, const Receipt& receipt) {
  const std::string path = userFolder + kReceiptsFile;
  std::error_code ec;
  std::string text;
  if (fs::exists(path, ec)) {
    try {
      // A file that an earlier version let grow one batch past the bound is
      // read here once more, and cut back to the bound below.
      text = withReceipt(path, readBoundedFile(path, 2 * kReceiptsMaxBytes), receipt);
    } catch (const Error&) {
      // Unreadable: kept aside for whoever wants to look, a new file begins.
      std::string aside = path + ".bad";
      for (int n = 2; fs::exists(aside, ec); ++n) aside = path + ".bad" + std::to_string(n);
      fs::rename(path, aside, ec);
      if (ec) throw Error("回执文件" + path + "无法读取，也无法移开：" + ec.message());
    }
  }
  if (text.empty()) {
    xml::Document doc = xml::Document::create(kRoot, "UTF-8");
    writeOne(doc.root(), receipt);
    text = doc.serialize();
  }
  // The file stays within its own read bound and count.
  xml::writeFileAtomically(path, fitting(std::move(text)));
}

std::vector<Receipt> readReceipts(const std::string& userFolder) {
  const std::string path = userFolder + kReceiptsFile;
  std::error_code ec;
  if (!fs::exists(path, ec)) return {};
  return readFrom(path, kReceiptsMaxBytes);
}

std::optional<Receipt> receiptFor(const std::string& userFolder, const std::string& materialId) {
  if (materialId.empty()) return std::nullopt;
  std::vector<Receipt> all;
  try {
    all = readReceipts(userFolder);
  } catch (const Error&) {
    return std::nullopt;
  }
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    for (const ReceiptMaterial& m : it->materials)
      if (m.MaterialId == materialId) return *it;
  return std::nullopt;
}

std::map<std::string, Receipt> latestReceipts(const std::string& userFolder) {
  std::map<std::string, Receipt> out;
  try {
    for (Receipt& r : readReceipts(userFolder))
      for (const ReceiptMaterial& m : r.materials) out[m.MaterialId] = r;
  } catch (const Error&) {
    return {};
  }
  return out;
}

std::string receiptText(const Receipt& r) {
  return "回执：" + r.time + " 服务器受理，结果代码 " + r.result +
         (r.dealMsg.empty() ? std::string() : "，" + r.dealMsg);
}

}  // namespace quill
