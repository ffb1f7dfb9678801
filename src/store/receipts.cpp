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

xml::Document load(const std::string& path) {
  const std::string text = readBoundedFile(path, kReceiptsMaxBytes);
  xml::Document doc = xml::Document::parse(text, path);
  if (!doc.root().is(kRoot)) throw Error("回执文件" + path + "不是回执文件");
  return doc;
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
  std::vector<Receipt> kept;
  if (fs::exists(path, ec)) {
    try {
      kept = readReceipts(userFolder);
    } catch (const Error&) {
      // Unreadable: kept aside for whoever wants to look, a new file begins.
      std::string aside = path + ".bad";
      for (int n = 2; fs::exists(aside, ec); ++n) aside = path + ".bad" + std::to_string(n);
      fs::rename(path, aside, ec);
      if (ec) throw Error("回执文件" + path + "无法读取，也无法移开：" + ec.message());
    }
  }
  kept.push_back(receipt);
  if (kept.size() > kReceiptsKept) kept.erase(kept.begin(), kept.end() - kReceiptsKept);
  xml::Document doc = xml::Document::create(kRoot, "UTF-8");
  for (const Receipt& r : kept) writeOne(doc.root(), r);
  doc.save(path);
}

std::vector<Receipt> readReceipts(const std::string& userFolder) {
  const std::string path = userFolder + kReceiptsFile;
  std::error_code ec;
  if (!fs::exists(path, ec)) return {};
  xml::Document doc = load(path);
  std::vector<Receipt> out;
  for (const xml::Node& n : doc.root().children("Receipt")) {
    if (out.size() == kReceiptsKept) out.erase(out.begin());
    out.push_back(readOne(n));
  }
  return out;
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
