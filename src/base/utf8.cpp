#include "base/utf8.h"

namespace quill {

std::size_t nextCharEnd(std::string_view text, std::size_t pos) {
  const std::size_t len = utf8SequenceLength(static_cast<unsigned char>(text[pos]));
  std::size_t end = pos + 1;
  while (end < pos + len && end < text.size() &&
         (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    ++end;
  return end;
}

std::string leftChars(std::string_view text, std::size_t n) {
  std::size_t end = 0;
  for (std::size_t count = 0; count < n && end < text.size(); ++count) end = nextCharEnd(text, end);
  return std::string(text.substr(0, end));
}

}  // namespace quill
