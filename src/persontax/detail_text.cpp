/*
 * Converts the detail lines of a withholding return between text and records. Reading splits each
 * line into fields, checks its field count and field lengths, and collects one record per line;
 * readDetailFile first bounds the file's size and decodes each line from the legacy code page.
 * Writing joins the fields with commas and ends each line with CR LF, refusing a value that holds
 * a separator so the text reads back into the same fields, then encodes line by line and writes
 * the file atomically. Every fault throws quill::Error naming the line, so a caller gets either
 * all rows or none.
 */
#include "persontax/detail_text.h"

#include "base/error.h"
#include "base/text_file.h"
#include "base/utf8.h"
#include "persontax/detail.h"
#include "store/xml.h"

namespace quill::persontax {

namespace {

// A comma, TAB or semicolon each ends one field when reading, and any of them inside a value stops
// an export.
constexpr std::string_view kFieldEnds = ",\t;";

// Trims spaces only, not tabs; an all-space input gives an empty string, e.g. "  ab c " becomes
// "ab c".
std::string trimBlanks(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// Turns the zero-based index into a one-based label: index 0 gives "第1行".
std::string lineLabel(size_t index) { return "第" + std::to_string(index + 1) + "行"; }

const char* fieldHeading(size_t field) {
  // Line field f is grid column f + 1; at() throws std::out_of_range when the grid has no such
  // column.
  return detailGrid().columns.at(field + 1).heading.c_str();
}

}  // namespace

std::vector<std::string> splitDetailLine(std::string_view line) {
  std::vector<std::string> fields;
  // Separator mode: each separator ends exactly one field, so "a,,b" gives "a", "", "b" and "a,"
  // gives "a", ""; a substr length of npos takes the rest of the line.
  if (line.find_first_of(kFieldEnds) != std::string_view::npos) {
    size_t at = 0;
    while (true) {
      const size_t end = line.find_first_of(kFieldEnds, at);
      fields.push_back(trimBlanks(line.substr(at, end == std::string_view::npos ? end : end - at)));
      if (end == std::string_view::npos) break;
      at = end + 1;
    }
    return fields;
  }
  // Space mode: runs of spaces separate fields and leading or trailing spaces are ignored, so "  x
  // 12 " gives "x", "12"; these fields contain no spaces, so no trimming is needed.
  size_t at = line.find_first_not_of(' ');
  while (at != std::string_view::npos) {
    const size_t end = line.find(' ', at);
    fields.emplace_back(line.substr(at, end == std::string_view::npos ? end : end - at));
    at = end == std::string_view::npos ? end : line.find_first_not_of(' ', end);
  }
  return fields;
}

namespace {

Record lineRecord(std::string_view line, size_t index) {
  Record rec(recordLayout("RPersonalTaxDetail"));
  // Only spaces count as blank here; the row keeps the layout's default values.
  if (trimBlanks(line).empty()) return rec;  // a blank line is an empty row
  std::vector<std::string> fields = splitDetailLine(line);
  // The count must be exactly kLineFields; both too few and too many stop the whole import.
  if (fields.size() != static_cast<size_t>(kLineFields))
    throw Error("导入文件" + lineLabel(index) + "有" + std::to_string(fields.size()) +
                "个字段，应为" + std::to_string(kLineFields) + "个，未导入任何数据。");
  for (size_t f = 0; f < fields.size(); ++f) {
    // A field is too long when cutting it to kMaxFieldChars characters makes it shorter.
    if (leftChars(fields[f], kMaxFieldChars).size() != fields[f].size())
      throw Error("导入文件" + lineLabel(index) + "的" + fieldHeading(f) + "超过" +
                  std::to_string(kMaxFieldChars) + "个字符，未导入任何数据。");
    // Fields fill the record's positions 0 to kLineFields - 1 in line order.
    rec.at(f) = std::move(fields[f]);
  }
  return rec;
}

}  // namespace

Rows parseDetailText(std::string_view utf8) {
  Rows out;
  const auto lines = textLines(utf8);
  out.reserve(lines.size());
  // A throw from any line ends the parse, so no partial Rows escape.
  for (size_t i = 0; i < lines.size(); ++i) out.push_back(lineRecord(lines[i], i));
  return out;
}

Rows readDetailFile(const std::string& path) {
  // The size bound is checked before any decoding.
  const std::string bytes = readBoundedFile(path, kMaxImportBytes);
  CodePageText codePage(kLegacyCodePage);
  Rows out;
  const auto lines = textLines(bytes);
  out.reserve(lines.size());
  // Lines are split on the raw bytes and decoded one at a time, so an undecodable byte can be
  // reported with its line number.
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto text = codePage.decode(lines[i]);
    if (!text)
      throw Error("导入文件" + lineLabel(i) + "含有" + kLegacyCodePage +
                  "字符集以外的字符，未导入任何数据。");
    out.push_back(lineRecord(*text, i));
  }
  return out;
}

// Only the first kLineFields fields of each record are written, and every line, the last included,
// ends with CR LF; two records give two lines.
std::string detailText(const Rows& records) {
  std::string out;
  for (size_t r = 0; r < records.size(); ++r) {
    for (size_t f = 0; f < static_cast<size_t>(kLineFields); ++f) {
      const std::string& value = records[r].at(f);
      // A separator in a value would split into an extra field on re-import, so export stops
      // instead.
      if (value.find_first_of(kFieldEnds) != std::string::npos)
        throw Error("第" + std::to_string(r + 1) + "条明细的" + fieldHeading(f) +
                    "含有逗号、分号或制表符，无法导出。");
      if (f > 0) out += ',';
      out += value;
    }
    out += "\r\n";
  }
  return out;
}

void writeDetailFile(const std::string& path, const Rows& records) {
  const std::string text = detailText(records);
  CodePageText codePage(kLegacyCodePage);
  std::string bytes;
  bytes.reserve(text.size());
  size_t index = 0;
  // The UTF-8 text is split back into lines so each can be encoded on its own and a failure named
  // by its record number.
  for (std::string_view line : textLines(text)) {
    const auto encoded = codePage.encode(line);
    if (!encoded)
      throw Error("第" + std::to_string(index + 1) + "条明细含有" + kLegacyCodePage +
                  "字符集以外的字符，无法导出。");
    bytes += *encoded;
    bytes += "\r\n";
    ++index;
  }
  try {
    // Any write error is rethrown as quill::Error carrying the reason text.
    xml::writeFileAtomically(path, bytes);
  } catch (const std::exception& e) {
    throw Error(std::string("导出文件无法写入：") + e.what());
  }
}

std::string exportedText(std::size_t persons, const std::string& path) {
  return "文件导出成功！共导出" + std::to_string(persons) + "人，文件为“" + path + "”。";
}

}  // namespace quill::persontax
