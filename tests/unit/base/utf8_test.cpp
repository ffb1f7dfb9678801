#include "base/utf8.h"

#include <gtest/gtest.h>

namespace quill {

TEST(Utf8, StepsByWholeCharacters) {
  struct Case {
    const char* text;
    size_t n;
    const char* left;
  };
  const Case cases[] = {
      {"ABCDE", 3, "ABC"},
      {"AB", 5, "AB"},
      {"", 2, ""},
      {"é€中文", 0, ""},
      {"aé€x", 2, "aé"},                        // two bytes
      {"中文税目", 2, "中文"},                    // three bytes
      {"\xF0\x9F\x98\x80Zz", 2, "\xF0\x9F\x98\x80Z"},  // four bytes
      // A sequence cut short by the end or by the next character is one
      // character, and the next character is not swallowed with it.
      {"ab\xE4\xB8", 3, "ab\xE4\xB8"},
      {"\xE4\xB8" "AB", 2, "\xE4\xB8" "A"},
      {"\xF0\x9F" "中x", 2, "\xF0\x9F" "中"},
      {"\x80\xBF" "A", 2, "\x80\xBF"},  // stray continuation bytes count one each
  };
  for (const Case& c : cases) EXPECT_EQ(leftChars(c.text, c.n), c.left) << c.text << " " << c.n;

  struct Lead {
    unsigned char byte;
    size_t length;
  };
  for (Lead l : {Lead{'A', 1}, Lead{0x7F, 1}, Lead{0x80, 0}, Lead{0xBF, 0}, Lead{0xC3, 2},
                 Lead{0xE4, 3}, Lead{0xF0, 4}, Lead{0xF4, 4}, Lead{0xF8, 0}, Lead{0xFF, 0}})
    EXPECT_EQ(utf8SequenceLength(l.byte), l.length) << int(l.byte);
}

// Length limits count bytes of the legacy code page: 1 per ASCII character, 2 otherwise.
TEST(Utf8, CodePageLength) {
  const std::pair<const char*, size_t> cases[] = {
      {"", 0}, {"abc", 3}, {"中文", 4}, {"a中b", 4}, {"十一个汉字十一个汉字十", 22}, {"é", 2},
      {"\xE4\xB8", 2},  // a cut sequence is one character
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(codePageLength(text), bytes) << text;
}

}  // namespace quill
