/*
 * Generates large dictionary files for a user: writeLargeDictionarySet splits a record total over
 * every list by weight, then writeDictionary streams each file in one-megabyte chunks. Each
 * record's key attribute is its zero-padded number; every other field gets a value appendValue
 * picks from the field's name, using Chinese words turned into GB2312 bytes through iconv. One
 * Random with a fixed seed is passed through all the lists in order, so a run with the same record
 * total and list set writes the same bytes, and each list's values depend on the lists before it.
 */
#include "generate_dictionaries.h"

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "store/dictionaries.h"

namespace fs = std::filesystem;

namespace quill::bench {

namespace {

// UTF-8 to GB2312 through iconv; throws when a character is missing from GB2312.
std::string toGb2312(std::string_view utf8) {
  // A converter is opened and closed on every call; Words makes these calls once per set.
  iconv_t cd = iconv_open("GB2312", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw Error("iconv cannot convert UTF-8 to GB2312");
  // A GB2312 character never takes more bytes than its UTF-8 form.
  std::string out(utf8.size(), '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw Error("not GB2312: " + std::string(utf8));
  // Trims the output to the bytes iconv wrote, which outLeft gives as the unused tail.
  out.resize(out.size() - outLeft);
  return out;
}

std::vector<std::string> toGb2312(std::initializer_list<const char*> words) {
  std::vector<std::string> out;
  for (const char* w : words) out.push_back(toGb2312(w));
  return out;
}

// The Chinese the generated names, descriptions and addresses are made of,
// converted to GB2312 once.
struct Words {
  std::vector<std::string> districts = toGb2312(
      {"徐汇", "黄浦", "静安", "长宁", "普陀", "虹口", "杨浦", "闵行", "宝山", "嘉定", "浦东",
       "松江", "金山", "青浦", "奉贤", "崇明"});
  std::vector<std::string> trades = toGb2312(
      {"信息", "技术", "科技", "实业", "贸易", "发展", "咨询", "管理", "工程", "建设", "投资",
       "物业", "软件", "网络", "电子", "机械", "制造", "物流", "文化", "传媒", "广告", "餐饮",
       "酒店", "置业", "商务", "服装", "食品", "化工", "医药", "环保"});
  std::vector<std::string> companySuffixes =
      toGb2312({"有限公司", "股份有限公司", "有限责任公司", "合伙企业"});
  std::vector<std::string> items = toGb2312(
      {"营业", "所得", "工资", "薪金", "劳务", "报酬", "稿酬", "利息", "股息", "红利", "财产",
       "租赁", "转让", "偶然", "合同", "账簿", "土地", "房产", "车船", "原油", "煤炭", "天然气",
       "运输", "建筑", "安装", "金融", "保险", "邮电", "娱乐", "服务", "代理", "仓储", "广告",
       "无形资产", "不动产", "许可证照", "城镇", "市区", "县城", "附加", "基金", "养老", "医疗",
       "失业", "工伤", "生育", "减免", "免征", "减征", "残疾人员", "高新技术", "小型微利"});
  std::vector<std::string> roads = toGb2312(
      {"漕溪北", "淮海中", "南京西", "延安西", "四川北", "肇嘉浜", "宜山", "虹桥", "中山南",
       "世纪大道", "张江", "曹杨", "武宁", "天山", "长寿", "大连"});
  std::vector<std::string> surnames =
      toGb2312({"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "周", "吴", "徐", "孙", "朱"});
  std::vector<std::string> givenNames = toGb2312(
      {"建国", "志强", "秀英", "丽华", "海涛", "伟", "敏", "静", "磊", "婷婷", "晓东", "春梅"});
  std::vector<std::string> banks = toGb2312(
      {"中国工商银行", "中国农业银行", "中国银行", "中国建设银行", "交通银行", "招商银行",
       "上海浦东发展银行", "上海银行", "中国民生银行", "兴业银行"});
  std::string shanghai = toGb2312("上海市");
  std::string district = toGb2312("区");
  std::string road = toGb2312("路");
  std::string number = toGb2312("号");
  std::string floor = toGb2312("楼");
  std::string branch = toGb2312("支行");
  std::string comma = toGb2312("、");
  std::string and_ = toGb2312("及");
};

// Deterministic pseudo-random numbers (xorshift).
class Random {
 public:
  // Three shift-and-xor steps on 64-bit state; the nonzero seed never reaches zero, so the
  // sequence does not stall.
  uint64_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return s_;
  }
  // The result is next() modulo n, so n must not be zero.
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
  const std::string& pick(const std::vector<std::string>& v) { return v[below(v.size())]; }

 private:
  uint64_t s_ = 0x9E3779B97F4A7C15ull;
};

void appendDigits(std::string& out, Random& rng, int count) {
  for (int i = 0; i < count; ++i) out.push_back(static_cast<char>('0' + rng.below(10)));
}

void appendNumber(std::string& out, long value) {
  char buf[24];
  out.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%ld", value)));
}

bool has(std::string_view field, std::string_view part) {
  return field.find(part) != std::string_view::npos;
}

// The number of digits of a code field.
int codeLength(std::string_view field) {
  // Exact names are matched first; e.g. "TaxpayerId" gives 13 digits, while a name such as
  // "ValidFlag" falls to the substring test and gets 1.
  static const std::pair<std::string_view, int> lengths[] = {
      {"TaxRegCode", 15},       {"TaxpayerId", 13},      {"JurpId", 18},
      {"BankAccount", 19},      {"BankCode", 12},        {"TaxItemCode", 4},
      {"ArticleItemCode", 6},   {"GbTradeCode", 4},      {"ManageCode", 6},
      {"CantonCode", 6},        {"InsertDeptCode", 11},  {"InsertStaffCode", 11},
      {"OrgCode", 11},          {"OrgDeptCode", 11},     {"BudgetItemCode", 7},
      {"DerateTaxItemCode", 7}, {"TaxOfficialCode", 8},  {"TaxFileId", 13},
      {"LevyAuthDetailId", 9},  {"TaxpayerBankInfoId", 6}, {"LevyTaxZbfMapId", 5},
      {"ArticleItemPre", 4},    {"RegTypeCode", 3},      {"BankTypeCode", 3},
      {"NationCode", 3},        {"GsTradeCode", 3},      {"TaxpayerOrgId", 9},
      {"NumId", 6},             {"HireUnitTaxpayerId", 15},
  };
  for (const auto& [name, length] : lengths)
    if (field == name) return length;
  // Flags, states, classes and versions are one digit.
  for (std::string_view part : {"Flag", "Is", "Stat", "Stauts", "Class", "Zbf", "Kind", "Ver"})
    if (has(field, part)) return 1;
  // A name matching neither list gets two digits.
  return 2;
}

// Appends a value fit for a field, chosen by what the field's name says it holds.
void appendValue(std::string& out, std::string_view field, Random& rng, const Words& w) {
  // Days stop at 28, so every year and month makes a real date; with time set it ends in midnight.
  auto date = [&](bool time) {
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, time ? "%04d-%02d-%02d 00:00:00" : "%04d-%02d-%02d",
                                2025 + static_cast<int>(rng.below(3)),
                                1 + static_cast<int>(rng.below(12)),
                                1 + static_cast<int>(rng.below(28)));
    out.append(buf, static_cast<size_t>(n));
  };
  if (field == "TaxpayerName" || field == "HireUnitName" || field == "SubstituteOrg") {
    out += w.shanghai;
    out += rng.pick(w.trades);
    out += rng.pick(w.trades);
    out += rng.pick(w.trades);
    out += rng.pick(w.companySuffixes);
  } else if (field == "JurpName") {
    out += rng.pick(w.surnames);
    out += rng.pick(w.givenNames);
  } else if (field == "BankName") {
    out += rng.pick(w.banks);
    out += w.shanghai;
    out += rng.pick(w.districts);
    out += w.branch;
  } else if (has(field, "Adress") || has(field, "Address")) {
    if (has(field, "Postcode")) {
      out += "200";
      appendDigits(out, rng, 3);
      return;
    }
    out += w.shanghai;
    out += rng.pick(w.districts);
    out += w.district;
    out += rng.pick(w.roads);
    out += w.road;
    appendNumber(out, 1 + static_cast<long>(rng.below(999)));
    out += w.number;
    appendNumber(out, 1 + static_cast<long>(rng.below(30)));
    out += w.floor;
  } else if (has(field, "Desc") || has(field, "Gist")) {
    // Joins three to six item-trade pairs with the comma word and the last pair with the and word;
    // e.g. n = 3 gives pair, comma, pair, and, pair.
    for (int i = 0, n = 3 + static_cast<int>(rng.below(4)); i < n; ++i) {
      if (i) out += i + 1 == n ? w.and_ : w.comma;
      out += rng.pick(w.items);
      out += rng.pick(w.trades);
    }
  } else if (has(field, "Name")) {
    for (int i = 0, n = 2 + static_cast<int>(rng.below(4)); i < n; ++i) out += rng.pick(w.items);
  } else if (has(field, "Tel")) {
    out += "021-6";
    appendDigits(out, rng, 7);
  } else if (has(field, "TaxTerm") || field == "LvyTermDate" || field == "CustomTermDate") {
    date(false);
  } else if (has(field, "Date")) {
    date(true);
  } else if (has(field, "Rate") || field == "SuitTax") {
    static const char* const rates[] = {"0.03", "0.05", "0.20", "0.0003", "0.0005", "0.001",
                                        "0.012", "0.25", "3", "5", "1.5", "30"};
    out += rates[rng.below(std::size(rates))];
  } else if (field == "CalculateType") {
    // Picks one character from the five, never a longer value.
    out += "12356"[rng.below(5)];
  } else if (field == "LevelStart" || field == "LevelEnd" || field == "LevyPoint" ||
             field == "QuickDeduction" || field == "HiredArea" || field == "MonthHiredSum") {
    appendNumber(out, 100 * (1 + static_cast<long>(rng.below(5000))));
  } else if (field == "EmployeeQty" || field == "LevelNum") {
    appendNumber(out, 1 + static_cast<long>(rng.below(field == "LevelNum" ? 9 : 500)));
  } else {
    // Any field no earlier test claims gets as many random digits as codeLength gives.
    appendDigits(out, rng, codeLength(field));
  }
}

// Share of the records for each list; the others get a small even share,
// the taxpayer and its levy information exactly one record.
double weightOf(std::string_view list) {
  static const std::pair<std::string_view, double> weights[] = {
      {"ArticleItemList", 22},   {"LvyCustomTermList", 22}, {"TaxCalculateFormulaList", 16},
      {"PubBankInfoList", 14},   {"TaxItemList", 8},        {"LevyAuthDetailList", 8},
      {"DerateTaxItemList", 3},  {"ManageTradeList", 2},    {"GbTradeList", 2},
      {"TaxpayerBasicInfoList", 0}, {"LevyAuthInfoList", 0},
  };
  for (const auto& [name, weight] : weights)
    if (list == name) return weight;
  // Lists not named share the small weight; weight 0 still yields one record, since each count
  // starts at 1.
  return 0.3;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// fields[0] is written as the record's key attribute and the rest as child elements, so fields
// must not be empty.
void writeDictionary(const DictionaryInfo& info, const std::string& path, long count, Random& rng,
                     const Words& w) {
  fs::create_directories(fs::path(path).parent_path());
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw Error("cannot write " + path);
  std::string buf;
  constexpr size_t kChunk = 1 << 20;
  // A flush happens only after a whole record passes the chunk size, so the buffer is reserved
  // with room beyond it.
  buf.reserve(kChunk + 4096);
  auto flush = [&] {
    if (std::fwrite(buf.data(), 1, buf.size(), file.get()) != buf.size())
      throw Error("cannot write " + path);
    buf.clear();
  };

  buf += "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<";
  buf += info.listName;
  buf += ">\n  <version>20261101.1</version>\n";
  const int keyLength = codeLength(info.fields[0]);
  for (long i = 0; i < count; ++i) {
    buf += "  <";
    buf += info.recordElement;
    buf += ' ';
    buf += info.fields[0];
    buf += "=\"";
    // Keys are unique: the record number, padded to the field's length.
    char key[32];
    // The width is a minimum: with a key length of 4, record 1 becomes "0001" and record 12345
    // stays five digits, so keys stay unique.
    buf.append(key, static_cast<size_t>(std::snprintf(key, sizeof key, "%0*ld", keyLength, i + 1)));
    buf += "\">\n";
    for (size_t f = 1; f < info.fields.size(); ++f) {
      buf += "    <";
      buf += info.fields[f];
      buf += '>';
      appendValue(buf, info.fields[f], rng, w);
      buf += "</";
      buf += info.fields[f];
      buf += ">\n";
    }
    buf += "  </";
    buf += info.recordElement;
    buf += ">\n";
    // Large lists are never held whole in memory; the closing tag goes out with the last flush.
    if (buf.size() >= kChunk) flush();
  }
  buf += "</";
  buf += info.listName;
  buf += ">\n";
  flush();
  // The file itself is closed by FileCloser when the pointer leaves scope.
  if (std::fflush(file.get()) != 0) throw Error("cannot write " + path);
}

}  // namespace

void writeLargeDictionarySet(const std::string& userId, long records) {
  const std::vector<DictionaryInfo>& infos = dictionaryInfos();
  // Every list gets one record first; spare is what remains to share by weight, and it is zero
  // when records is below the list count.
  const long spare = std::max(0L, records - static_cast<long>(infos.size()));
  double total = 0;
  for (const DictionaryInfo& info : infos) total += weightOf(info.listName);

  std::vector<long> counts;
  long given = 0;
  size_t biggest = 0;
  for (size_t i = 0; i < infos.size(); ++i) {
    // Each count is 1 plus the list's share of spare, truncated; e.g. spare 277 with total weight
    // 100 gives ArticleItemList 1 + 60 = 61.
    counts.push_back(1 + static_cast<long>(spare * weightOf(infos[i].listName) / total));
    given += counts.back();
    if (counts[i] > counts[biggest]) biggest = i;
  }
  // Truncation leaves the sum short, and the shortfall goes to the largest list; when records is
  // below the list count the sum exceeds records and nothing is taken away.
  if (given < records) counts[biggest] += records - given;

  // One Words and one Random serve all the files, so each list's values continue the sequence left
  // by the previous list.
  const Words words;
  Random rng;
  for (size_t i = 0; i < infos.size(); ++i)
    writeDictionary(infos[i], dictionaryPath(infos[i], userId), counts[i], rng, words);
}

}  // namespace quill::bench
