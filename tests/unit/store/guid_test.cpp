/*
 * Checks that newMaterialId gives upper-case version-4 GUIDs without braces, and 100 distinct ids
 * over 100 calls.
 */
#include "store/guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace quill {

TEST(Guid, IsAFreshUpperCaseGuidWithoutBraces) {
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string id = newMaterialId();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace quill
