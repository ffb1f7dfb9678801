/*
 * Tests that window sizes (width, height and whether the window is maximised) are stored by window
 * name in a file and read back as a map. Storing a name again replaces its entry while other names
 * are left as they were. A file that cannot be parsed reads as empty and is replaced by the next
 * store. Entries with a missing name or a width that is zero, negative or not wholly a number are
 * skipped, and the good entries are still kept.
 */
#include "store/window_sizes.h"

#include <gtest/gtest.h>

#include "support/program_folder.h"

namespace quill {

using testing::ProgramFolder;

TEST(WindowSizes, StoredSizesComeBackAndOthersAreKept) {
  ProgramFolder folder;
  EXPECT_TRUE(readWindowSizes(kWindowSizesFile).empty()) << "no file: nothing stored";
  storeWindowSize(kWindowSizesFile, "TBusinessTaxForm", {1200, 760, false});
  storeWindowSize(kWindowSizesFile, "TCW001Form", {900, 700, true});
  // The second store under TBusinessTaxForm replaces the first, so the map still holds two names.
  storeWindowSize(kWindowSizesFile, "TBusinessTaxForm", {1300, 800, false});
  const auto sizes = readWindowSizes(kWindowSizesFile);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes.at("TBusinessTaxForm").width, 1300);
  EXPECT_EQ(sizes.at("TBusinessTaxForm").height, 800);
  EXPECT_FALSE(sizes.at("TBusinessTaxForm").maximised);
  EXPECT_EQ(sizes.at("TCW001Form").width, 900);
  EXPECT_TRUE(sizes.at("TCW001Form").maximised);
}

TEST(WindowSizes, DamagedFilesAndEntriesAreIgnored) {
  ProgramFolder folder;
  ProgramFolder::write(kWindowSizesFile, "<WindowSizes><Window Name=");
  EXPECT_TRUE(readWindowSizes(kWindowSizesFile).empty());
  // A damaged file is replaced by the next size kept.
  storeWindowSize(kWindowSizesFile, "A", {10, 20, false});
  EXPECT_EQ(readWindowSizes(kWindowSizesFile).at("A").height, 20);

  // Each of the first five entries breaks one rule: zero, negative, text, trailing unit, no Name.
  ProgramFolder::write(kWindowSizesFile, R"(<WindowSizes>
  <Window Name="Zero" Width="0" Height="500"/>
  <Window Name="Negative" Width="-3" Height="500"/>
  <Window Name="Text" Width="wide" Height="500"/>
  <Window Name="Tail" Width="800px" Height="500"/>
  <Window Width="800" Height="500"/>
  <Window Name="Good" Width="800" Height="500"/>
</WindowSizes>)");
  const auto sizes = readWindowSizes(kWindowSizesFile);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes.at("Good").width, 800);
}

}  // namespace quill
