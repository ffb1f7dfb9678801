#pragma once
// Stepping through UTF-8 text by characters rather than bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace quill {

// The length of the sequence a lead byte starts: 1 for ASCII, 2 to 4 for the
// lead bytes of longer sequences, 0 for a continuation byte or a byte that
// starts no sequence.
constexpr std::size_t utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 0;
}

// Where the character starting at `pos` ends. A sequence cut short by the end
// of the text or by a byte that does not continue it ends there, and a stray
// byte is a character of its own, so a step never swallows the next character.
std::size_t nextCharEnd(std::string_view text, std::size_t pos);

// The first n characters of a text; the whole text when it has fewer.
std::string leftChars(std::string_view text, std::size_t n);

// The length of a text in bytes of the legacy code page (GB2312), as length
// limits of entries count it: an ASCII character 1, any other character 2.
std::size_t codePageLength(std::string_view utf8);

}  // namespace quill
