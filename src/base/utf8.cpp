/*
 * Steps through UTF-8 with nextCharEnd, which leftChars and codePageLength both rely on, so
 * malformed bytes still advance at least one byte per step.
 */
#include "base/utf8.h"

namespace quill {

std::size_t nextCharEnd(std::string_view text, std::size_t pos) {
  const std::size_t len = utf8SequenceLength(static_cast<unsigned char>(text[pos]));
  // Starting at pos + 1 makes a stray or continuation byte, whose length is 0, a one-byte
  // character; `pos` must be inside the text.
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

std::size_t codePageLength(std::string_view utf8) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < utf8.size(); i = nextCharEnd(utf8, i))
    bytes += static_cast<unsigned char>(utf8[i]) < 0x80 ? 1 : 2;
  return bytes;
}

}  // namespace quill
