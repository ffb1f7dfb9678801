/*
 * Converts text between UTF-8 and a code page through a pair of iconv descriptors, reads a whole
 * file under a byte bound, and splits text into lines. CodePageText opens both directions when it
 * is built and closes both when it is destroyed; decode and encode share convert, which resets the
 * shift state, grows its output on E2BIG and flushes at the end. readBoundedFile sizes its buffer
 * from the file's current size plus one byte, so a file past the bound is caught after reading at
 * most one extra byte. textLines returns views into the given text, so they are valid only while
 * that text lives.
 */
#include "base/text_file.h"

#include <algorithm>
#include <filesystem>

#include <errno.h>
#include <iconv.h>

#include <fstream>

#include "base/error.h"

namespace quill {

namespace {
void* openConverter(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  // iconv_open reports failure as (iconv_t)-1; the message names whichever side is not UTF-8,
  // which is the code page the caller asked for.
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw Error(std::string("不支持的字符集：") + (std::string(to) == "UTF-8" ? from : to));
  return cd;
}
}  // namespace

CodePageText::CodePageText(const char* codePage)
    : toUtf8_(openConverter("UTF-8", codePage)), fromUtf8_(nullptr) {
  // If the second open throws, the object was never fully built and its destructor will not run,
  // so the first descriptor must be closed here before rethrowing.
  try {
    fromUtf8_ = openConverter(codePage, "UTF-8");
  } catch (...) {
    iconv_close(static_cast<iconv_t>(toUtf8_));
    throw;
  }
}

CodePageText::~CodePageText() {
  iconv_close(static_cast<iconv_t>(toUtf8_));
  iconv_close(static_cast<iconv_t>(fromUtf8_));
}

std::optional<std::string> CodePageText::convert(void* cd, std::string_view in) {
  iconv_t conv = static_cast<iconv_t>(cd);
  // A conversion that failed midway can leave shift state behind; resetting it keeps each call
  // independent of the one before.
  iconv(conv, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  std::string out;
  // Example: a 10-byte input starts with a 36-byte buffer.
  out.resize(in.size() * 2 + 16);  // UTF-8 of a two-byte code is at most three bytes
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    // A result other than -1 means every input byte was consumed.
    if (iconv(conv, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
    if (errno != E2BIG) return std::nullopt;  // EILSEQ or EINVAL: not representable
    // On E2BIG the buffer doubles; dst is re-pointed at the same offset because the resize may
    // move the data. Example: 30 of 36 bytes used gives 72 bytes, dst at 30, 42 left.
    const size_t used = out.size() - dstLeft;
    out.resize(out.size() * 2);
    dst = out.data() + used;
    dstLeft = out.size() - used;
  }
  // The flush call writes any closing shift sequence a stateful encoding needs. An empty input
  // skips the loop and yields an empty string.
  if (iconv(conv, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1))
    return std::nullopt;
  out.resize(out.size() - dstLeft);
  return out;
}

std::optional<std::string> CodePageText::decode(std::string_view bytes) {
  return convert(toUtf8_, bytes);
}

std::optional<std::string> CodePageText::encode(std::string_view utf8) {
  return convert(fromUtf8_, utf8);
}

std::string readBoundedFile(const std::string& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("无法打开文件：" + path);
  // Room for the file as it is now (not for the bound), and at most one byte
  // past the bound, which tells a file too large.
  std::error_code ec;
  // If the size cannot be read, the buffer starts at one byte and the loop below grows it by
  // doubling.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  std::string bytes;
  // Example: a 100-byte file with a 1 MB bound gets 101 bytes; the read returns 100, short of the
  // buffer, and the loop ends.
  bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(ec ? 0 : size, maxBytes)) + 1);
  std::size_t got = 0;
  for (;;) {
    in.read(bytes.data() + got, static_cast<std::streamsize>(bytes.size() - got));
    got += static_cast<std::size_t>(in.gcount());
    if (in.bad()) throw Error("无法读取文件：" + path);
    // The loop stops on a short read (end of file) or once the buffer already holds maxBytes + 1;
    // a full buffer of that size means the file is too large.
    if (got < bytes.size() || bytes.size() > maxBytes) break;
    bytes.resize(std::min(maxBytes + 1, bytes.size() * 2));  // the file grew since
  }
  if (got > maxBytes)
    throw Error("文件过大（超过" + std::to_string(maxBytes / (1024 * 1024)) + " MB）：" + path);
  bytes.resize(got);
  return bytes;
}

std::vector<std::string_view> textLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  // Stopping when `at` reaches the end means a final LF adds no empty line: "a\n\nb\n" gives "a",
  // "", "b".
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    at = next;
  }
  return lines;
}

}  // namespace quill
