#include "base/names.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/error.h"
#include "base/utf8.h"

namespace quill {

namespace {

bool isReservedDeviceName(const std::string& name) {
  // Windows refuses these as file names, with or without an extension.
  const size_t stemLength = std::min(name.find('.'), name.size());
  if (stemLength != 3 && stemLength != 4) return false;  // every reserved stem has 3 or 4 letters
  std::string stem = name.substr(0, stemLength);
  std::transform(stem.begin(), stem.end(), stem.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  static const std::array<const char*, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  for (const char* r : plain)
    if (stem == r) return true;
  if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' &&
      stem[3] <= '9')
    return true;
  return false;
}

bool isValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t len = utf8SequenceLength(c);
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// What the program itself keeps beside the user folders in xml/. A user id of
// one of these names, in any case (a shared folder may be on a file system
// that ignores case), would make that folder or file a user folder.
bool isProgramName(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "zd_pub" || lower == "info_login.xml";
}

}  // namespace

bool isSafePathComponent(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (!isValidUtf8(name)) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return false;
    if (std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  }
  // Windows strips trailing blanks and dots, so "abc." and "abc" would be one folder.
  if (name.back() == ' ' || name.back() == '.') return false;
  if (name.front() == ' ') return false;
  return !isReservedDeviceName(name);
}

void checkUserId(const std::string& userId) {
  if (isProgramName(userId))
    throw Error("用户名“" + userId + "”是程序自己的文件夹或文件的名称，不能用作用户名。");
  if (!isSafePathComponent(userId))
    throw Error("用户名“" + userId +
                "”不能用作用户文件夹的名称：用户名不能为空，不能以空格开头或以空格、句点结尾，"
                "不能包含 \\ / : * ? \" < > | 等字符，也不能是 . 、.. 或系统保留名称。");
}

std::string userFolder(const std::string& userId) {
  checkUserId(userId);
  return "xml/" + userId + "/";
}

}  // namespace quill
