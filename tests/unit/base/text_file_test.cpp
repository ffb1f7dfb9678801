// Legacy code-page text: conversion both ways, characters the code page
// lacks, bounded reads and the line split.
#include "base/text_file.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "support/program_folder.h"

namespace quill {
namespace {

TEST(TextFile, ConvertsBothWaysAndRefusesWhatTheCodePageLacks) {
  CodePageText cp(kLegacyCodePage);
  const std::string utf8 = "张三,110101199001011234";
  const auto bytes = cp.encode(utf8);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(0, 2), "\xD5\xC5");  // 张 in GB2312
  EXPECT_EQ(cp.decode(*bytes), utf8);
  EXPECT_FALSE(cp.encode("\xF0\x9F\x98\x80"));  // an emoji has no code
  EXPECT_FALSE(cp.encode("\xE9\x95\x95"));      // 镕: GBK only
  EXPECT_FALSE(cp.decode("\xD5"));               // a lead byte cut short
  EXPECT_FALSE(cp.decode("\xFF\xFF"));
  EXPECT_EQ(cp.decode(""), "");
}

TEST(TextFile, SplitsLinesAtLfAndCrLf) {
  struct Case {
    std::string text;
    std::vector<std::string_view> lines;
  } cases[] = {{"", {}},
               {"a", {"a"}},
               {"a\r\nb\r\n", {"a", "b"}},
               {"a\r\n\r\nb", {"a", "", "b"}},
               {"a\nb", {"a", "b"}}};
  for (const Case& c : cases) EXPECT_EQ(textLines(c.text), c.lines) << c.text;
}

TEST(TextFile, ReadsWithinTheLimitOnly) {
  testing::ProgramFolder folder;
  testing::ProgramFolder::write("small.txt", std::string(100, 'x'));
  EXPECT_EQ(readBoundedFile("small.txt", 100).size(), 100u);
  EXPECT_THROW(readBoundedFile("small.txt", 99), Error);
  EXPECT_THROW(readBoundedFile("missing.txt", 100), Error);
}

}  // namespace
}  // namespace quill
